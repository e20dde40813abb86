#include "zu/platform/real_path.h"

namespace zu::platform {

// Absolute path with links, dot and dot-dot resolved; it must exist.
std::filesystem::path real_path(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::canonical(path, ec);
}

}  // namespace zu::platform
