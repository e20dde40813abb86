#include "support/connect_proxy.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace zu::test {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
using PollEntry = WSAPOLLFD;
// Each platform's invalid socket value, send flags, close call and poll call, so the code below is
// shared between systems.
constexpr NativeSocket no_socket = INVALID_SOCKET;
constexpr int send_flags = 0;
void close_native(NativeSocket s) { ::closesocket(s); }
int poll_entries(PollEntry* entries, int count, int timeout_ms) {
  return ::WSAPoll(entries, static_cast<ULONG>(count), timeout_ms);
}
// Winsock counts its users: the proxy is one for its whole life.
struct NetworkUse {
  // WSAStartup must succeed before any socket is made; the constructor throws when it does not.
  NetworkUse() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("test CONNECT proxy: WSAStartup failed");
  }
  ~NetworkUse() { ::WSACleanup(); }
  NetworkUse(const NetworkUse&) = delete;
  NetworkUse& operator=(const NetworkUse&) = delete;
};
#else
using NativeSocket = int;
using PollEntry = pollfd;
constexpr NativeSocket no_socket = -1;
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the test process.
constexpr int send_flags = MSG_NOSIGNAL;
void close_native(NativeSocket s) { ::close(s); }
int poll_entries(PollEntry* entries, int count, int timeout_ms) {
  return ::poll(entries, static_cast<nfds_t>(count), timeout_ms);
}
// POSIX sockets need no start-up or clean-up.
struct NetworkUse {};
#endif

// Closes the socket when it goes out of scope.
struct Socket {
  // Owns the descriptor. Copying is deleted, so each socket is closed exactly once.
  NativeSocket fd = no_socket;
  explicit Socket(NativeSocket f) : fd(f) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd != no_socket) close_native(fd);
  }
  [[nodiscard]] bool valid() const { return fd != no_socket; }
};

// recv and send with the length types of both systems.
long receive_some(NativeSocket fd, char* buffer, std::size_t size) {
  // recv returns 0 when the peer closes and a negative value on error. Callers treat both as the
  // end of the connection.
  return static_cast<long>(::recv(fd, buffer, static_cast<int>(size), 0));
}

// Loops over partial sends. It returns false as soon as a send returns zero or an error.
bool send_all(NativeSocket fd, const char* data, std::size_t size) {
  while (size > 0) {
    const long n = static_cast<long>(::send(fd, data, static_cast<int>(size), send_flags));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Tries each resolved address in turn and keeps the first socket that connects; otherwise the
// result is invalid.
NativeSocket connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  NativeSocket fd = no_socket;
  for (addrinfo* a = found; a != nullptr && fd == no_socket; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd != no_socket && ::connect(fd, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      close_native(fd);
      fd = no_socket;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Base64 with the standard alphabet and '=' padding. Each group of three bytes gives four digits,
// and a last group of n bytes gives n+1 digits, so "a" encodes to two digits followed by "==".
std::string base64(std::string_view text) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, text.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(text[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) out.push_back(k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=');
  }
  return out;
}

// The value of a header in a request head, its name matched without case.
std::optional<std::string> header_value(const std::string& head, std::string_view name) {
  // Starts after the request line's CRLF and walks the header lines one by one. A header matches
  // only if its name runs exactly to the colon. Leading spaces of the value are dropped, and the
  // first match wins.
  std::size_t start = head.find("\r\n");
  while (start != std::string::npos && start + 2 < head.size()) {
    const std::size_t line_start = start + 2;
    const std::size_t end = head.find("\r\n", line_start);
    const std::string line = head.substr(line_start, end - line_start);
    const auto colon = line.find(':');
    if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      const auto value = line.find_first_not_of(' ', colon + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    start = end;
  }
  return std::nullopt;
}

}  // namespace

struct ConnectProxy::State {
  // Declared first, so on Windows WSAStartup runs before the listener's socket() and WSACleanup
  // runs after it closes, since members are destroyed in reverse order.
  NetworkUse network;  // before the first socket, after the last
  Socket listener{::socket(AF_INET, SOCK_STREAM, 0)};
  std::uint16_t port = 0;
  // The number of bytes from the server after which each tunnel is cut; 0 means never.
  std::uint64_t cut_after = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  std::vector<std::string> targets;
  std::vector<std::thread> tunnels;
  std::optional<std::string> authorization;  // the header value CONNECT needs
  int refused = 0;

  // Whether the CONNECT in `head` may pass; answers 407 when it may not.
  bool authorized(NativeSocket fd, const std::string& head) {
    {
      const std::lock_guard lock(mutex);
      // Without required credentials every CONNECT passes. Otherwise the header must equal "Basic
      // " plus the base64 text exactly; a missing header gives nullopt, which never matches.
      if (!authorization || header_value(head, "Proxy-Authorization") == authorization) return true;
      ++refused;
    }
    // The 407 is sent outside the lock and the connection stays open, so the client can retry with
    // credentials on the same connection, as serve's loop allows.
    const std::string challenge =
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"zu test\"\r\n"
        "Content-Length: 0\r\n\r\n";
    send_all(fd, challenge.data(), challenge.size());
    return false;
  }

  // Reads request heads until one may open the tunnel, then relays until one
  // side ends.
  void serve(NativeSocket client_fd) {
    Socket client(client_fd);
    std::string head;
    char buffer[16384];
    std::string pending;
    for (;;) {
      // Reads until a whole head has arrived. The loop gives up, closing the client, when the peer
      // ends or 64 KiB arrive without a head end.
      while (pending.find("\r\n\r\n") == std::string::npos && pending.size() < 65536) {
        const long n = receive_some(client.fd, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      const auto head_end = pending.find("\r\n\r\n");
      if (head_end == std::string::npos) return;
      head = pending.substr(0, head_end + 4);
      pending.erase(0, head_end + 4);
      // Any method other than CONNECT gets 405, and the connection closes.
      if (!head.starts_with("CONNECT ")) {
        const std::string refusal = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
        send_all(client.fd, refusal.data(), refusal.size());
        return;
      }
      if (authorized(client.fd, head)) break;
    }
    const auto line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const std::string target = line.substr(8, line.find(' ', 8) - 8);
    {
      const std::lock_guard lock(mutex);
      targets.push_back(target);
    }
    const auto colon = target.rfind(':');
    // The target is split at its last colon into host and port.
    Socket upstream(connect_to(target.substr(0, colon), target.substr(colon + 1)));
    if (!upstream.valid()) {
      const std::string failure = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      send_all(client.fd, failure.data(), failure.size());
      return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (!send_all(client.fd, established.data(), established.size())) return;
    // Bytes the client sent after the head belong to the tunnel.
    const std::string early = pending;
    if (!early.empty() && !send_all(upstream.fd, early.data(), early.size())) return;
    // Both sockets are polled with a 200 ms timeout, so the stopping flag is checked at least that
    // often.
    PollEntry fds[2] = {{client.fd, POLLIN, 0}, {upstream.fd, POLLIN, 0}};
    std::uint64_t from_server = 0;
    while (!stopping) {
      if (poll_entries(fds, 2, 200) < 0) return;
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        std::size_t want = sizeof buffer;
        // Caps reads from the server so that exactly cut_after bytes reach the client. For
        // example, with cut_after 1000 and 900 bytes already relayed, at most 100 more are read.
        if (i == 1 && cut_after > 0)
          want = static_cast<std::size_t>(std::min<std::uint64_t>(want, cut_after - from_server));
        const long n = receive_some(fds[i].fd, buffer, want);
        if (n <= 0 || !send_all(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
        if (i == 1) from_server += static_cast<std::uint64_t>(n);
        // Returning destroys both Socket objects, so the client sees its download break
        // mid-stream.
        if (cut_after > 0 && from_server >= cut_after) return;  // both sockets close here
      }
    }
  }
};

ConnectProxy::ConnectProxy(std::uint64_t cut_after_bytes) : state_(std::make_unique<State>()) {
  auto& s = *state_;
  s.cut_after = cut_after_bytes;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // bind used port 0 (the address is value-initialised), so getsockname reads back the port the
  // system chose.
  auto length = static_cast<socklen_t>(sizeof address);
  if (!s.listener.valid() || ::bind(s.listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.listener.fd, 16) != 0 ||
      ::getsockname(s.listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test CONNECT proxy: cannot listen on 127.0.0.1");
  }
  s.port = ntohs(address.sin_port);
  // The thread captures the raw State pointer. This works because the destructor joins the thread
  // before state_ is freed.
  s.acceptor = std::thread([state = state_.get()] {
    PollEntry fd{state->listener.fd, POLLIN, 0};
    while (!state->stopping) {
      // A poll timeout or error just loops again, so stopping is checked every 100 ms.
      if (poll_entries(&fd, 1, 100) <= 0) continue;
      const NativeSocket client = ::accept(state->listener.fd, nullptr, nullptr);
      if (client == no_socket) continue;
      const std::lock_guard lock(state->mutex);
      // Tunnel threads are added under the mutex. The destructor joins them only after the
      // acceptor has ended, so the list no longer grows by then.
      state->tunnels.emplace_back([state, client] { state->serve(client); });
    }
  });
}

ConnectProxy::~ConnectProxy() {
  // The acceptor is joined first so that no thread is added while the tunnels are joined. Each
  // tunnel then notices stopping within its 200 ms poll.
  state_->stopping = true;
  state_->acceptor.join();
  for (auto& t : state_->tunnels) t.join();
}

// Applies to every CONNECT read after the call. Earlier tunnels are unaffected.
void ConnectProxy::require_basic(const std::string& user, const std::string& password) {
  const std::lock_guard lock(state_->mutex);
  state_->authorization = "Basic " + base64(user + ":" + password);
}

int ConnectProxy::refusals() const {
  const std::lock_guard lock(state_->mutex);
  return state_->refused;
}

std::uint16_t ConnectProxy::port() const { return state_->port; }

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<std::string> ConnectProxy::targets() const {
  const std::lock_guard lock(state_->mutex);
  return state_->targets;
}

}  // namespace zu::test
