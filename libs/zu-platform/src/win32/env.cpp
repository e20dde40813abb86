#include "zu/platform/env.h"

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
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), nullptr,
                          0, nullptr, nullptr) == 0) {
    return ".";
  }
  return std::filesystem::path(value);
}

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

std::optional<std::filesystem::path> own_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

bool process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process object outlives its process while anyone holds a handle to it.
  // Its exit code alone cannot tell: a process may end with code 259, the
  // value of STILL_ACTIVE. A finished process is signalled.
  const DWORD state = WaitForSingleObject(process, 0);
  DWORD code = 0;
  const bool running = state == WAIT_TIMEOUT ||
                       (state == WAIT_FAILED && (GetExitCodeProcess(process, &code) == 0 || code == STILL_ACTIVE));
  CloseHandle(process);
  return running;
}

}  // namespace zu::platform
