// UTF-8 <-> UTF-16 helpers for the Win32 implementation.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "zu/platform/long_path.h"

namespace zu::platform::win32 {

inline std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The text a Win32 file call is given for `path`: long absolute paths in the
// extended-length form, everything else as it is. Every file call of this
// layer takes its path through here.
// A relative path is made absolute first when that form is long: the system
// joins it to the current folder and would refuse the result.
inline std::wstring file_call_path(const std::filesystem::path& path) {
  if (path.is_absolute() || path.empty()) return long_path_form(path.native());
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path.native();
  std::wstring form = long_path_form(full.native());
  return form.starts_with(LR"(\\?\)") ? form : path.native();
}

inline std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

}  // namespace zu::platform::win32
