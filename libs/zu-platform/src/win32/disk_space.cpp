#include "zu/platform/disk_space.h"

#include <windows.h>

#include "wide.h"

namespace zu::platform {

std::error_code free_disk_space(const std::filesystem::path& folder, std::uint64_t& free_bytes) {
  // The first figure is what this user may take (per-user quotas applied),
  // not the volume's total free space.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(win32::file_call_path(folder).c_str(), &available, nullptr, nullptr))
    return win32::last_error();
  free_bytes = available.QuadPart;
  return {};
}

}  // namespace zu::platform
