// Conversions between UTF-8 text and file-system paths. Paths never pass
// through a narrow code page: on Windows they are built from UTF-16.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zu::platform {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return {s.begin(), s.end()};
}

}  // namespace zu::platform
