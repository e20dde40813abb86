/*
 * Answers questions about the running process and its surroundings from environment variables, the
 * standard library and /proc, falling back to a fixed answer ("." or "/tmp") or to nothing when a
 * lookup fails.
 */
#include "zu/platform/env.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "zu/platform/utf8_path.h"
#include "zu/platform/utf8.h"

namespace zu::platform {

std::filesystem::path local_app_data_base() {
  const char* value = std::getenv("LOCALAPPDATA");
  // An unset or non-UTF-8 value falls back to the current directory.
  if (value == nullptr || !is_valid_utf8(value)) return ".";
  return path_from_utf8(value);
}

std::filesystem::path temp_directory() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return "/tmp";
  return dir;
}

std::optional<std::filesystem::path> own_executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool process_alive(std::uint32_t pid) {
  // Zero would address the caller's whole process group and values above INT32_MAX would turn
  // negative as pid_t, so both count as not alive.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  // EPERM means the process exists but this process may not signal it.
  return errno == EPERM;
}

}  // namespace zu::platform
