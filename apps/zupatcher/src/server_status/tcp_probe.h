// The plain reachability probe: can a TCP connection to the login service be
// opened? Nothing is sent over it.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "server_status/server_status.h"
#include "zu/platform/net.h"

namespace zu::app {

inline constexpr std::chrono::milliseconds connect_wait{3000};

// disabled for an empty host, offline when the name does not resolve or no
// address accepts a connection, online at the first address that does.
StatusCode tcp_probe(std::string_view host, std::uint16_t port);

// Tries each address in order, waiting at most `wait` for each.
StatusCode probe_addresses(std::span<const platform::SocketAddress> addresses, std::chrono::milliseconds wait);

}  // namespace zu::app
