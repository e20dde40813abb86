/*
 * Resolves host names to TCP addresses, tests whether a TCP connection can be made within a
 * timeout, and formats addresses as text. SocketAddress carries a raw sockaddr copied by length,
 * and unpack restores it into a sockaddr_storage for the system calls. Socket and AddrInfo close
 * the descriptor and free the resolver list on every return path.
 */
#include "zu/platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zu::platform {
namespace {

// Owns a descriptor and closes it on destruction; the negative value of a failed socket() is held
// but never closed.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

// Owns a getaddrinfo result list; out() hands its slot to getaddrinfo and the destructor frees
// whatever was filled in.
class AddrInfo {
 public:
  AddrInfo() = default;
  ~AddrInfo() {
    if (list_ != nullptr) ::freeaddrinfo(list_);
  }
  AddrInfo(const AddrInfo&) = delete;
  AddrInfo& operator=(const AddrInfo&) = delete;
  addrinfo** out() { return &list_; }
  [[nodiscard]] const addrinfo* first() const { return list_; }

 private:
  addrinfo* list_ = nullptr;
};

sockaddr_storage unpack(const SocketAddress& a) {
  sockaddr_storage ss{};
  // Copies the stored length, capped at sizeof ss; the rest stays zero.
  std::memcpy(&ss, a.storage.data(), std::min<std::size_t>(a.length, sizeof ss));
  return ss;
}

// Waits for the connection in progress to finish, restarting after signals
// with the time that is left.
bool wait_connected(int fd, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    // The deadline is checked before each poll, so repeated signals cannot stretch the wait past
    // the timeout.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the timeout passed; any other poll failure also counts as not connected.
    if (n <= 0) return false;
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only says the attempt ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
    return error == 0;
  }
}

}  // namespace

std::error_code resolve_tcp(std::string_view host, std::uint16_t port, std::vector<SocketAddress>& out) {
  out.clear();
  const std::string name(host);
  // c_str() would cut a name at an embedded NUL, so such a name is refused.
  if (name.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as decimal digits, so no service lookup happens.
  hints.ai_flags = AI_NUMERICSERV;
  AddrInfo list;
  const int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, list.out());
  // Every resolver failure is reported as host_unreachable.
  if (rc != 0) return std::make_error_code(std::errc::host_unreachable);
  for (const addrinfo* ai = list.first(); ai != nullptr; ai = ai->ai_next) {
    // Addresses too large for storage and non-IP families are skipped; if none remain the host
    // counts as unreachable.
    if (ai->ai_addrlen > sizeof(SocketAddress::storage)) continue;
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    SocketAddress a;
    std::memcpy(a.storage.data(), ai->ai_addr, ai->ai_addrlen);
    a.length = static_cast<std::uint32_t>(ai->ai_addrlen);
    out.push_back(a);
  }
  if (out.empty()) return std::make_error_code(std::errc::host_unreachable);
  return {};
}

bool tcp_connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
  const sockaddr_storage ss = unpack(address);
  const auto* sa = reinterpret_cast<const sockaddr*>(&ss);
  Socket s(::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return false;
  const int flags = ::fcntl(s.fd(), F_GETFL);
  // Non-blocking so connect returns at once and the wait is bounded by the timeout.
  if (flags < 0 || ::fcntl(s.fd(), F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (::connect(s.fd(), sa, static_cast<socklen_t>(address.length)) == 0) return true;
  // EINPROGRESS or EINTR leave the attempt running, and wait_connected learns how it ends.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  return wait_connected(s.fd(), timeout);
}

std::string address_text(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr_storage ss = unpack(address);
  const void* raw = nullptr;
  if (ss.ss_family == AF_INET)
    raw = &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr;
  else if (ss.ss_family == AF_INET6)
    raw = &reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr;
  // Empty text for families other than IPv4 and IPv6, or when formatting fails.
  if (raw == nullptr || ::inet_ntop(ss.ss_family, raw, text, sizeof text) == nullptr) return {};
  return text;
}

}  // namespace zu::platform
