/*
 * Reads environment variables by name; paths are taken as raw bytes, while text is returned only
 * when it is valid UTF-8, so an invalid value reads as unset.
 */
#include "zu/platform/environment_variables.h"

#include <cstdlib>

#include "zu/platform/utf8.h"

namespace zu::platform {

std::optional<std::filesystem::path> environment_path(std::string_view name) {
  // Copied so the name ends in a NUL, as getenv needs.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::string> environment_text(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace zu::platform
