#include "support/connect_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zu::test {
namespace {

// Closes the descriptor when it goes out of scope.
struct Socket {
  int fd = -1;
  explicit Socket(int f) : fd(f) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

struct ConnectProxy::State {
  Socket listener{::socket(AF_INET, SOCK_STREAM, 0)};
  std::uint16_t port = 0;
  std::uint64_t cut_after = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  std::vector<std::string> targets;
  std::vector<std::thread> tunnels;

  // Reads the request head, opens the tunnel and relays until one side ends.
  void serve(int client_fd) {
    Socket client(client_fd);
    std::string head;
    char buffer[16384];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const auto line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    if (!line.starts_with("CONNECT ")) {
      const std::string refusal = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
      send_all(client.fd, refusal.data(), refusal.size());
      return;
    }
    const std::string target = line.substr(8, line.find(' ', 8) - 8);
    {
      const std::lock_guard lock(mutex);
      targets.push_back(target);
    }
    const auto colon = target.rfind(':');
    Socket upstream(connect_to(target.substr(0, colon), target.substr(colon + 1)));
    if (upstream.fd < 0) {
      const std::string failure = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      send_all(client.fd, failure.data(), failure.size());
      return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (!send_all(client.fd, established.data(), established.size())) return;
    // Bytes the client sent after the head belong to the tunnel.
    const std::string early = head.substr(head.find("\r\n\r\n") + 4);
    if (!early.empty() && !send_all(upstream.fd, early.data(), early.size())) return;
    pollfd fds[2] = {{client.fd, POLLIN, 0}, {upstream.fd, POLLIN, 0}};
    std::uint64_t from_server = 0;
    while (!stopping) {
      if (::poll(fds, 2, 200) < 0) return;
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        std::size_t want = sizeof buffer;
        if (i == 1 && cut_after > 0)
          want = static_cast<std::size_t>(std::min<std::uint64_t>(want, cut_after - from_server));
        const ssize_t n = ::recv(fds[i].fd, buffer, want, 0);
        if (n <= 0 || !send_all(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
        if (i == 1) from_server += static_cast<std::uint64_t>(n);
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
  socklen_t length = sizeof address;
  if (s.listener.fd < 0 || ::bind(s.listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.listener.fd, 16) != 0 ||
      ::getsockname(s.listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test CONNECT proxy: cannot listen on 127.0.0.1");
  }
  s.port = ntohs(address.sin_port);
  s.acceptor = std::thread([state = state_.get()] {
    pollfd fd{state->listener.fd, POLLIN, 0};
    while (!state->stopping) {
      if (::poll(&fd, 1, 100) <= 0) continue;
      const int client = ::accept(state->listener.fd, nullptr, nullptr);
      if (client < 0) continue;
      const std::lock_guard lock(state->mutex);
      state->tunnels.emplace_back([state, client] { state->serve(client); });
    }
  });
}

ConnectProxy::~ConnectProxy() {
  state_->stopping = true;
  state_->acceptor.join();
  for (auto& t : state_->tunnels) t.join();
}

std::uint16_t ConnectProxy::port() const { return state_->port; }

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<std::string> ConnectProxy::targets() const {
  const std::lock_guard lock(state_->mutex);
  return state_->targets;
}

}  // namespace zu::test
