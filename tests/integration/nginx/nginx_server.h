// nginx started by a test: its own configuration, pid file, logs and
// temporary folders in the test's folder, serving the shipped server block
// with only its listen lines, certificate paths and root replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zu/error.h"

namespace zu::test {

struct NginxSite {
  std::filesystem::path dir;   // nginx's prefix: configuration, pid, logs
  std::filesystem::path root;  // the folder served
  std::filesystem::path cert;  // PEM certificate for 127.0.0.1
  std::filesystem::path key;   // its private key
};

// The shipped server block with the listen lines bound to 127.0.0.1:`port`
// and the certificate paths and root replaced; an error names a placeholder
// the file no longer holds, so the test and the document cannot drift apart.
zu::Result<std::string> server_block_for(std::string shipped, std::uint16_t port, const NginxSite& site);

// The nginx binary, when it is installed.
std::optional<std::filesystem::path> find_nginx();

class NginxServer {
 public:
  // Writes the configuration and starts nginx on a free loopback port, as a
  // child that dies with the test process. Returns once it listens.
  static zu::Result<std::unique_ptr<NginxServer>> start(const std::filesystem::path& binary,
                                                        const std::filesystem::path& shipped_conf,
                                                        const NginxSite& site);
  // Stops nginx and waits for it, whatever way the test leaves.
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::string base_url() const;  // https://127.0.0.1:<port>/
  [[nodiscard]] std::filesystem::path access_log() const { return site_.dir / "access.log"; }

 private:
  NginxServer(int pid, std::uint16_t port, NginxSite site) : pid_(pid), port_(port), site_(std::move(site)) {}

  int pid_;  // the child's process id; -1 once it has exited
  std::uint16_t port_;
  NginxSite site_;
};

}  // namespace zu::test
