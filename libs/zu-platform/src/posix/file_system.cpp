/*
 * On POSIX each helper forwards to its std::filesystem counterpart through the non-throwing
 * error_code overload, so failures arrive in ec.
 */
#include "zu/platform/file_system.h"

namespace zu::platform::file_system {

std::filesystem::file_status status(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::status(path, ec);
}

// Describes a symbolic link itself rather than what it points to.
std::filesystem::file_status symlink_status(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::symlink_status(path, ec);
}

bool exists(const std::filesystem::path& path, std::error_code& ec) { return std::filesystem::exists(path, ec); }

std::uintmax_t file_size(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::file_size(path, ec);
}

bool remove(const std::filesystem::path& path, std::error_code& ec) { return std::filesystem::remove(path, ec); }

bool create_directories(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::create_directories(path, ec);
}

// Overwrites an existing target; the result is true when a copy was made.
bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace zu::platform::file_system
