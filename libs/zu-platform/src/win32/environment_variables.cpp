/*
 * Reads environment variables through the wide API and tells an unset variable (nullopt) from an
 * empty one. Values are returned either as paths or, when they are valid Unicode, as UTF-8 text.
 */
#include "zu/platform/environment_variables.h"

#include <windows.h>

#include "wide.h"

namespace zu::platform {
namespace {

std::optional<std::wstring> read_wide(std::string_view name) {
  const std::wstring wide_name = win32::widen(name);
  // Clears any earlier error so that ERROR_ENVVAR_NOT_FOUND below can only come from this call.
  SetLastError(ERROR_SUCCESS);
  const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) {
    // An empty value also gives 0, without the not-found error.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  // A result of n or more means the value grew between the two calls and no longer fits, so it is
  // treated as unreadable.
  if (got >= n) return std::nullopt;
  value.resize(got);
  return value;
}

}  // namespace

std::optional<std::filesystem::path> environment_path(std::string_view name) {
  auto value = read_wide(name);
  if (!value) return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::string> environment_text(std::string_view name) {
  auto value = read_wide(name);
  if (!value) return std::nullopt;
  // An empty value is returned early because converting zero characters reports failure and would
  // read as invalid text.
  if (value->empty()) return std::string();
  // Unpaired surrogates are not valid Unicode.
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value->data(), static_cast<int>(value->size()), nullptr, 0,
                          nullptr, nullptr) == 0) {
    return std::nullopt;
  }
  return win32::narrow(*value);
}

}  // namespace zu::platform
