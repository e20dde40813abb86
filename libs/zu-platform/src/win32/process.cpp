#include "zu/platform/process.h"

#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>

#include <string>

#include "wide.h"
#include "zu/platform/command_line.h"

namespace zu::platform {
namespace {

std::error_code create_process(std::wstring& command, const std::filesystem::path& working_dir) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // No application name: a bare name such as "explorer" is searched for in
  // the system folders and PATH.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &info)) {
    return win32::last_error();
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

}  // namespace

int shell_open(const std::filesystem::path& file, std::string_view parameters,
               const std::filesystem::path& working_dir) {
  // The shell may hand the request to extensions that expect COM on this
  // thread; the user-interface thread has it initialised already.
  const std::wstring params = win32::widen(parameters);
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(),
                                         working_dir.empty() ? nullptr : working_dir.c_str(), SW_SHOWNORMAL);
  return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

std::error_code start_process(const std::filesystem::path& program, std::span<const std::string> args,
                              const std::filesystem::path& working_dir) {
  std::wstring command;
  append_windows_argument(command, program.wstring());
  for (const auto& arg : args) append_windows_argument(command, win32::widen(arg));
  return create_process(command, working_dir);
}

std::error_code open_folder(const std::filesystem::path& folder) {
  // The folder stays UTF-16 throughout: a file name need not be valid Unicode.
  std::wstring command = L"explorer";
  append_windows_argument(command, folder.wstring());
  return create_process(command, {});
}

std::error_code open_url(std::string_view url) {
  const std::wstring target = win32::widen(url);
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  const auto code = static_cast<int>(reinterpret_cast<INT_PTR>(result));
  if (shell_started(code)) return {};
  const DWORD last = GetLastError();
  return {static_cast<int>(last != 0 ? last : static_cast<DWORD>(code)), std::system_category()};
}

}  // namespace zu::platform
