// A TCP listening socket on a loopback address for probe tests. It accepts
// nothing: the kernel completes connections into its backlog.
#pragma once

#include <cstdint>
#include <string>

namespace zu::test {

class TcpListener {
 public:
  // Binds `address` ("127.0.0.1" or "::1") on `port` (0: any free port).
  explicit TcpListener(const std::string& address, std::uint16_t port = 0, int backlog = 16);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }

  // Fills a backlog of 0 with one connection nobody accepts: later
  // connection attempts then stay pending, like a host that drops packets.
  void stall();

 private:
  std::intptr_t fd_ = -1;  // a descriptor, or a SOCKET on Windows
  std::intptr_t stalled_client_ = -1;
  std::string address_;
  std::uint16_t port_ = 0;
};

// A loopback port with nothing listening on it (bound once, then released).
std::uint16_t closed_port(const std::string& address = "127.0.0.1");

}  // namespace zu::test
