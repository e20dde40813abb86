#include "zu/platform/process_info.h"

#include <windows.h>

#include <string>

namespace zu::platform {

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
