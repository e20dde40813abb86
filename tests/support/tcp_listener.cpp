#include "support/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace zu::test {

namespace {

sockaddr_storage make_address(const std::string& address, std::uint16_t port, socklen_t& len) {
  sockaddr_storage ss{};
  if (address.find(':') != std::string::npos) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    ::inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
    std::memcpy(&ss, &a, sizeof a);
    len = sizeof a;
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    std::memcpy(&ss, &a, sizeof a);
    len = sizeof a;
  }
  return ss;
}

}  // namespace

TcpListener::TcpListener(const std::string& address, std::uint16_t port, int backlog) : address_(address) {
  const bool v6 = address.find(':') != std::string::npos;
  fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  socklen_t len = 0;
  sockaddr_storage ss = make_address(address, port, len);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd_, backlog) != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot listen on " + address);
  }
  len = sizeof ss;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

TcpListener::~TcpListener() {
  if (stalled_client_ >= 0) ::close(stalled_client_);
  ::close(fd_);
}

void TcpListener::stall() {
  if (::listen(fd_, 0) != 0) throw std::runtime_error("listen");
  socklen_t len = 0;
  const sockaddr_storage ss = make_address(address_, port_, len);
  stalled_client_ = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (stalled_client_ < 0 || ::connect(stalled_client_, reinterpret_cast<const sockaddr*>(&ss), len) != 0) {
    throw std::runtime_error("cannot fill the backlog");
  }
}

std::uint16_t closed_port(const std::string& address) { return TcpListener(address).port(); }

}  // namespace zu::test
