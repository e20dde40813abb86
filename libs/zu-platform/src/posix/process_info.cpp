/*
 * Reports the running program's path and process id, and tells whether a given process id is still
 * running.
 */
#include "zu/platform/process_info.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zu::platform {

std::optional<std::filesystem::path> own_executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool process_alive(std::uint32_t pid) {
  // Zero or values above INT32_MAX would address process groups through kill, so they count as not
  // alive.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  // EPERM means the process exists but may not be signalled.
  return errno == EPERM;
}

}  // namespace zu::platform
