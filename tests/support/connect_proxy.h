// A forward proxy on the loopback interface that understands only CONNECT:
// it opens the tunnel, relays bytes both ways and records each target. Given
// a limit it ends each tunnel once that many bytes have come back from the
// server, as a connection that drops part-way through a download. Given
// credentials it answers 407 to every CONNECT without the matching
// "Proxy-Authorization: Basic" header, keeping the connection for a retry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zu::test {

class ConnectProxy {
 public:
  // Listens on 127.0.0.1 at an ephemeral port; 0: tunnels are never cut.
  explicit ConnectProxy(std::uint64_t cut_after_bytes = 0);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // From now on, CONNECT needs these credentials (Basic authentication).
  void require_basic(const std::string& user, const std::string& password);

  [[nodiscard]] std::uint16_t port() const;
  // "http://127.0.0.1:<port>", as a proxy variable names it.
  [[nodiscard]] std::string url() const;
  // The "host:port" of every CONNECT let through so far.
  [[nodiscard]] std::vector<std::string> targets() const;
  // How many CONNECTs were answered with 407.
  [[nodiscard]] int refusals() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zu::test
