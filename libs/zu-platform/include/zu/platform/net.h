// The few socket calls of the server status probe: name resolution and a TCP
// connection attempt with a time limit. Nothing is ever sent.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zu::platform {

// One resolved address (IPv4 or IPv6) in the system's own layout.
struct SocketAddress {
  std::array<std::byte, 128> storage{};  // large enough for sockaddr_storage
  std::uint32_t length = 0;
};

// Resolves a host name or address literal with the system resolver, IPv4 and
// IPv6, keeping the resolver's order. Fails when nothing can be resolved.
std::error_code resolve_tcp(std::string_view host, std::uint16_t port, std::vector<SocketAddress>& out);

// Opens a TCP connection to `address` without blocking longer than `timeout`
// and closes it again. True when the connection was established.
bool tcp_connect(const SocketAddress& address, std::chrono::milliseconds timeout);

// The numeric form of the address without the port ("127.0.0.1", "::1").
std::string address_text(const SocketAddress& address);

}  // namespace zu::platform
