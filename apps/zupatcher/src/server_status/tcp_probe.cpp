/*
 * Checks whether the login service is reachable by resolving its host and trying a TCP connection
 * to each address in turn.
 */
#include "server_status/tcp_probe.h"

#include <vector>

namespace zu::app {

StatusCode tcp_probe(std::string_view host, std::uint16_t port) {
  if (host.empty()) return StatusCode::disabled;
  std::vector<platform::SocketAddress> addresses;
  // A true result from resolve_tcp counts as a failed lookup: offline, without trying any address.
  if (platform::resolve_tcp(host, port, addresses)) return StatusCode::offline;
  return probe_addresses(addresses, connect_wait);
}

StatusCode probe_addresses(std::span<const platform::SocketAddress> addresses, std::chrono::milliseconds wait) {
  for (const auto& address : addresses) {
    // Returns at the first address that connects. With n addresses the whole probe waits at most n
    // × wait, 3 s each from tcp_probe.
    if (platform::tcp_connect(address, wait)) return StatusCode::online;
  }
  return StatusCode::offline;
}

}  // namespace zu::app
