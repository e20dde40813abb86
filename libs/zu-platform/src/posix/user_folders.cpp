#include "zu/platform/user_folders.h"

#include <cstdlib>

#include "zu/platform/utf8.h"
#include "zu/platform/utf8_path.h"

namespace zu::platform {

std::filesystem::path local_app_data_base() {
  const char* value = std::getenv("LOCALAPPDATA");
  if (value == nullptr || !is_valid_utf8(value)) return ".";
  return path_from_utf8(value);
}

std::filesystem::path temp_directory() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return "/tmp";
  return dir;
}

}  // namespace zu::platform
