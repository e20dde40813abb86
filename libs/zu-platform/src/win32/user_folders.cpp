#include "zu/platform/user_folders.h"

#include <windows.h>

#include <string>

#include "wide.h"

namespace zu::platform {

std::filesystem::path local_app_data_base() {
  const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (n == 0) return ".";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), n);
  if (got == 0 || got >= n) return ".";
  value.resize(got);
  // Unpaired surrogates are not valid Unicode.
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), nullptr, 0,
                          nullptr, nullptr) == 0) {
    return ".";
  }
  return std::filesystem::path(value);
}

std::filesystem::path work_folder_base() { return temp_directory(); }

// The data folder has always been under LOCALAPPDATA here.
std::optional<std::filesystem::path> former_data_base() { return std::nullopt; }

std::filesystem::path temp_directory() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n > buffer.size()) {  // too small: n is the size needed
    buffer.resize(n);
    n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (n == 0 || n > buffer.size()) return ".";
  buffer.resize(n);
  // Without the trailing separator, as on POSIX; a drive root keeps it.
  if (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
  return std::filesystem::path(buffer);
}

}  // namespace zu::platform
