#include "zu/platform/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace zu::platform {

std::error_code free_disk_space(const std::filesystem::path& folder, std::uint64_t& free_bytes) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return {errno, std::generic_category()};
  // f_bavail: the blocks an unprivileged user may still take.
  free_bytes = static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  return {};
}

}  // namespace zu::platform
