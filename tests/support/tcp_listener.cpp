/*
 * Opens a TCP socket on a loopback address that binds and listens but never accepts, so clients
 * complete only into the kernel's backlog. The constructor picks the family from the address text,
 * binds, listens and reads back the port actually given, which matters when port 0 asked for any
 * free one. stall() can later shrink the backlog and fill it with a client of its own that stays
 * connected until destruction. Platform helpers hide the descriptor-versus-SOCKET difference
 * behind one intptr_t.
 */
#include "support/tcp_listener.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>
#include <stdexcept>

namespace zu::test {

namespace {

#ifdef _WIN32
using socklen_t = int;
constexpr int socket_flags = 0;
std::intptr_t open_socket(int family) {
  // Winsock counts its users: one start per socket, one cleanup per close.
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
  const SOCKET s = ::socket(family, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    // The start succeeded but the socket did not, so its count is undone here.
    WSACleanup();
    return -1;
  }
  return static_cast<std::intptr_t>(s);
}
void close_socket(std::intptr_t s) {
  ::closesocket(static_cast<SOCKET>(s));
  WSACleanup();
}
SOCKET native(std::intptr_t s) { return static_cast<SOCKET>(s); }
#else
// Close-on-exec keeps the listening socket out of programs the tests start.
constexpr int socket_flags = SOCK_CLOEXEC;
std::intptr_t open_socket(int family) { return ::socket(family, SOCK_STREAM | socket_flags, 0); }
void close_socket(std::intptr_t s) { ::close(static_cast<int>(s)); }
int native(std::intptr_t s) { return static_cast<int>(s); }
#endif

sockaddr_storage make_address(const std::string& address, std::uint16_t port, socklen_t& len) {
  sockaddr_storage ss{};
  // A colon appears only in IPv6 text; the constructor uses the same test, so the socket's family
  // always matches the address's.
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
  fd_ = open_socket(v6 ? AF_INET6 : AF_INET);
  if (fd_ < 0) throw std::runtime_error("socket");
  socklen_t len = 0;
  sockaddr_storage ss = make_address(address, port, len);
  // On a failed bind or listen the socket is closed before throwing, since no destructor runs for
  // a constructor that throws.
  if (::bind(native(fd_), reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(native(fd_), backlog) != 0) {
    close_socket(fd_);
    throw std::runtime_error("cannot listen on " + address);
  }
  // getsockname needs the full buffer size in len; bind left it at the smaller IPv4 or IPv6 size.
  len = sizeof ss;
  ::getsockname(native(fd_), reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

// fd_ is always open here because a constructor that cannot open or bind throws.
TcpListener::~TcpListener() {
  if (stalled_client_ >= 0) close_socket(stalled_client_);
  close_socket(fd_);
}

void TcpListener::stall() {
  // Calling listen again on a listening socket only changes its backlog, here to 0.
  if (::listen(native(fd_), 0) != 0) throw std::runtime_error("listen");
  socklen_t len = 0;
  const sockaddr_storage ss = make_address(address_, port_, len);
  // The client is kept in stalled_client_ even when connect fails, so the destructor closes it
  // either way.
  stalled_client_ = open_socket(ss.ss_family);
  if (stalled_client_ < 0 || ::connect(native(stalled_client_), reinterpret_cast<const sockaddr*>(&ss), len) != 0) {
    throw std::runtime_error("cannot fill the backlog");
  }
}

std::uint16_t closed_port(const std::string& address) { return TcpListener(address).port(); }

}  // namespace zu::test
