/*
 * Resolves host names to TCP addresses, probes whether a TCP connection succeeds within a time
 * limit, and prints addresses as text, over Winsock. Each entry point first makes sure Winsock is
 * started. Addresses travel as SocketAddress, a byte copy of a sockaddr plus its length, which
 * unpack turns back into sockaddr_storage. Socket and AddrInfo free what they hold on every early
 * return.
 */
#include "zu/platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "wide.h"

namespace zu::platform {
namespace {

// Winsock must be started once per process before any socket call; it stays
// started until the process ends.
bool winsock_ready() {
  // A function-local static runs the startup once, even when threads race, and keeps its result. A
  // failed startup is never retried.
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

class Socket {
 public:
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

class AddrInfo {
 public:
  AddrInfo() = default;
  ~AddrInfo() {
    if (list_ != nullptr) FreeAddrInfoW(list_);
  }
  AddrInfo(const AddrInfo&) = delete;
  AddrInfo& operator=(const AddrInfo&) = delete;
  ADDRINFOW** out() { return &list_; }
  [[nodiscard]] const ADDRINFOW* first() const { return list_; }

 private:
  ADDRINFOW* list_ = nullptr;
};

sockaddr_storage unpack(const SocketAddress& a) {
  sockaddr_storage ss{};
  // The copy is clamped to sockaddr_storage, so a larger length cannot overrun the local.
  std::memcpy(&ss, a.storage.data(), std::min<std::size_t>(a.length, sizeof ss));
  return ss;
}

}  // namespace

std::error_code resolve_tcp(std::string_view host, std::uint16_t port, std::vector<SocketAddress>& out) {
  out.clear();
  if (!winsock_ready()) return {WSANOTINITIALISED, std::system_category()};
  // An embedded NUL would cut the name short once it is passed as a C string.
  if (host.find('\0') != std::string_view::npos) return std::make_error_code(std::errc::invalid_argument);
  // GetAddrInfoW answers an empty name with this machine's own addresses;
  // an empty name is no host, as on POSIX.
  if (host.empty()) return {WSAHOST_NOT_FOUND, std::system_category()};
  const std::wstring name = win32::widen(host);
  const std::wstring service = std::to_wstring(port);
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service lookup is done.
  hints.ai_flags = AI_NUMERICSERV;
  AddrInfo list;
  const int rc = GetAddrInfoW(name.c_str(), service.c_str(), &hints, list.out());
  if (rc != 0) return {rc, std::system_category()};
  for (const ADDRINFOW* ai = list.first(); ai != nullptr; ai = ai->ai_next) {
    // Entries that would not fit SocketAddress, or are neither IPv4 nor IPv6, are dropped. If none
    // remain, the host counts as not found.
    if (ai->ai_addrlen > sizeof(SocketAddress::storage)) continue;
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    SocketAddress a;
    std::memcpy(a.storage.data(), ai->ai_addr, ai->ai_addrlen);
    a.length = static_cast<std::uint32_t>(ai->ai_addrlen);
    out.push_back(a);
  }
  if (out.empty()) return {WSAHOST_NOT_FOUND, std::system_category()};
  return {};
}

bool tcp_connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
  if (!winsock_ready()) return false;
  const sockaddr_storage ss = unpack(address);
  const auto* sa = reinterpret_cast<const sockaddr*>(&ss);
  Socket s(socket(ss.ss_family, SOCK_STREAM, IPPROTO_TCP));
  if (s.get() == INVALID_SOCKET) return false;
  u_long non_blocking = 1;
  // Non-blocking, so the connect below returns at once and select bounds the wait.
  if (ioctlsocket(s.get(), FIONBIO, &non_blocking) != 0) return false;
  if (connect(s.get(), sa, static_cast<int>(address.length)) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;

  // Winsock ignores select's first argument, so 0 is passed; the one socket sits in both sets.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s.get(), &writable);
  FD_SET(s.get(), &failed);
  timeval tv{};
  // Example: a timeout of 2500 ms gives 2 seconds and 500000 microseconds.
  tv.tv_sec = static_cast<long>(timeout.count() / 1000);
  tv.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
  // A refused connection is reported in the exception set, not as writable.
  if (select(0, nullptr, &writable, &failed, &tv) <= 0) return false;
  if (FD_ISSET(s.get(), &failed) || !FD_ISSET(s.get(), &writable)) return false;
  int error = 0;
  int len = sizeof error;
  // Becoming writable is not the whole answer; SO_ERROR holds the outcome of the connect.
  if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0) return false;
  return error == 0;
}

std::string address_text(const SocketAddress& address) {
  if (!winsock_ready()) return {};
  sockaddr_storage ss = unpack(address);
  char text[INET6_ADDRSTRLEN] = {};
  void* raw = nullptr;
  if (ss.ss_family == AF_INET)
    raw = &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr;
  else if (ss.ss_family == AF_INET6)
    raw = &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr;
  // Other families, or a failed conversion, give an empty string.
  if (raw == nullptr || inet_ntop(ss.ss_family, raw, text, sizeof text) == nullptr) return {};
  return text;
}

}  // namespace zu::platform
