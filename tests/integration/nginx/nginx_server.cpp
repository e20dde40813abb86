/*
 * Runs nginx as a child process for integration tests. start writes a main configuration that
 * includes the shipped server block, which server_block_for rewrites to use a loopback port and
 * the test's certificate and root. It then forks nginx and waits for its pid file. Every file
 * nginx writes lives under site.dir. The destructor stops the child with SIGTERM and then SIGKILL,
 * and a pid_ of -1 marks a child that has already been reaped.
 */
#include "nginx_server.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "support/tcp_listener.h"
#include "support/temp_dir.h"

namespace zu::test {

namespace fs = std::filesystem;

namespace {

// Fails when `from` does not appear at all, so a renamed placeholder in the shipped file becomes
// an error instead of a block left unedited. Each next search starts past the inserted text, so a
// `to` that contains `from` is not edited again.
zu::Result<std::string> replace_all(std::string text, const std::string& from, const std::string& to) {
  const auto first = text.find(from);
  if (first == std::string::npos) return zu::Error("the shipped nginx configuration no longer holds: " + from);
  for (auto at = first; at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

zu::Result<std::string> server_block_for(std::string shipped, std::uint16_t port, const NginxSite& site) {
  const std::string listen = "listen 127.0.0.1:" + std::to_string(port) + " ssl http2;";
  const std::pair<std::string, std::string> edits[] = {
      {"listen 443 ssl http2;", listen},
      {"listen [::]:443 ssl http2;", ""},
      {"/etc/ssl/zupatch/fullchain.pem", site.cert.string()},
      {"/etc/ssl/zupatch/privkey.pem", site.key.string()},
      {"/srv/zupatch/site", site.root.string()},
  };
  for (const auto& [from, to] : edits) {
    auto next = replace_all(std::move(shipped), from, to);
    if (!next.ok()) return std::move(next).error();
    shipped = std::move(next).value();
  }
  return shipped;
}

std::string NginxServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

#ifndef _WIN32

namespace {

// The surrounding main configuration: one process in the foreground, every
// file nginx writes kept in the test's folder.
std::string main_config(const NginxSite& site) {
  const std::string d = site.dir.string();
  std::string temp;
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    temp += std::string("  ") + kind + "_temp_path " + d + "/temp/" + kind + ";\n";
  }
  // With no daemon and no master process, the forked pid is the serving process itself, so waitpid
  // and kill reach nginx directly.
  return "daemon off;\nmaster_process off;\npid " + d + "/nginx.pid;\nerror_log " + d +
         "/error.log info;\nevents { worker_connections 64; }\nhttp {\n"
         // The connection's serial number first: which requests shared one.
         "  log_format zu '$connection \"$request\" $status';\n  access_log " +
         d + "/access.log zu;\n" + temp + "  include " + d + "/zupatch.conf;\n}\n";
}

// WNOHANG polls without blocking. A return of pid means the child has ended and is now reaped, so
// that pid must not be signalled again.
bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

std::string read_if_there(const fs::path& file) { return fs::exists(file) ? read_file(file) : std::string(); }

pid_t spawn(const fs::path& binary, const NginxSite& site) {
  // Everything the child needs is made before fork: between fork and exec
  // only async-signal-safe calls are sound.
  const std::string bin = binary.string();
  const std::string prefix = site.dir.string() + "/";
  const std::string conf = (site.dir / "nginx.conf").string();
  const std::string out = (site.dir / "nginx.out").string();
  std::string args[] = {"nginx", "-p", prefix, "-c", conf};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
#ifdef __linux__
  // nginx must not outlive a test process that crashes.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // If the output file cannot be opened, the child keeps the output streams it inherited.
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  ::execv(bin.c_str(), argv);
  ::_exit(127);
}

}  // namespace

std::optional<fs::path> find_nginx() {
  std::vector<fs::path> dirs{"/usr/sbin", "/usr/local/sbin"};
  if (const char* path = std::getenv("PATH")) {
    const std::string p = path;
    // Splits PATH on ':' and skips empty entries, so "/a::/b" yields /a and /b. The <= bound takes
    // in the last entry, and npos is clamped to the end.
    for (std::size_t start = 0; start <= p.size();) {
      const auto end = std::min(p.find(':', start), p.size());
      if (end > start) dirs.emplace_back(p.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& dir : dirs) {
    if (::access((dir / "nginx").c_str(), X_OK) == 0) return dir / "nginx";
  }
  return std::nullopt;
}

zu::Result<std::unique_ptr<NginxServer>> NginxServer::start(const fs::path& binary, const fs::path& shipped_conf,
                                                            const NginxSite& site) {
  // main_config points every *_temp_path under this folder, so it must exist before nginx starts.
  fs::create_directories(site.dir / "temp");
  write_file(site.dir / "nginx.conf", main_config(site));
  const std::string shipped = read_file(shipped_conf);
  std::string last_error;
  // The port is free when picked but may be taken before nginx binds it: try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint16_t port = closed_port();
    auto block = server_block_for(shipped, port, site);
    // A placeholder missing from the shipped file is returned at once, because another port would
    // not help.
    if (!block.ok()) return std::move(block).error();
    write_file(site.dir / "zupatch.conf", *block);
    // A stale pid file would let the wait below return before this nginx listens.
    fs::remove(site.dir / "nginx.pid");
    const pid_t pid = spawn(binary, site);
    if (pid < 0) return zu::Error("fork failed");
    // The server is owned before the wait, so that after a 5 s timeout (200 × 25 ms) its
    // destructor kills the still-running child before the next attempt.
    std::unique_ptr<NginxServer> server(new NginxServer(pid, port, site));
    // nginx writes its pid file once its sockets listen.
    for (int i = 0; i < 200; ++i) {
      if (exited(pid)) {
        // exited has already reaped the child; -1 keeps the destructor from signalling a pid that
        // may have been reused.
        server->pid_ = -1;
        break;
      }
      if (fs::exists(site.dir / "nginx.pid")) return server;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    last_error = read_if_there(site.dir / "nginx.out") + read_if_there(site.dir / "error.log");
  }
  return zu::Error("nginx did not start: " + last_error);
}

NginxServer::~NginxServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Allows up to 2 s (100 × 20 ms) for a clean exit, then sends SIGKILL and reaps the child with a
  // blocking waitpid.
  for (int i = 0; i < 100; ++i) {
    if (exited(pid_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

#else  // nginx is run on POSIX systems only; the tests skip elsewhere.

std::optional<fs::path> find_nginx() { return std::nullopt; }

zu::Result<std::unique_ptr<NginxServer>> NginxServer::start(const fs::path&, const fs::path&, const NginxSite&) {
  return zu::Error("nginx is run on POSIX systems only");
}

NginxServer::~NginxServer() = default;

#endif

}  // namespace zu::test
