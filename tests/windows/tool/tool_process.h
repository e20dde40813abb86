// zupatch.exe as a child process of a test, its output read back.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/windows_test.h"

namespace zu::wintest {

// The child's exit status, and everything it wrote to standard output and error, as one text.
struct ToolResult {
  DWORD exit_code = 0;
  std::string err;
};

// Runs zupatch.exe with `args`, its standard output and error into a file of
// `dir`.
inline ToolResult run_zupatch(const std::filesystem::path& dir, const std::wstring& args) {
  const std::filesystem::path err_path = dir / L"stderr.txt";
  // An inheritable handle, combined with handle inheritance switched on in CreateProcessW, lets
  // the child write straight into the file.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // Output and error share one handle, so their text is interleaved in a single file and returned
  // as err.
  si.hStdOutput = err;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // The program path is quoted so spaces in it survive; args are appended as given, so the caller
  // quotes its own arguments.
  std::wstring command = L"\"" + std::filesystem::path(ZU_ZUPATCH_EXE).make_preferred().wstring() + L"\" " + args;
  ToolResult result;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    // Waits at most 60 s and reads the exit code either way; a process still running reports
    // STILL_ACTIVE.
    WaitForSingleObject(pi.hProcess, 60'000);
    GetExitCodeProcess(pi.hProcess, &result.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    ADD_FAILURE() << "cannot start zupatch.exe: " << GetLastError();
  }
  // Closed on both paths before the file is read back, so the handle never outlives the call.
  CloseHandle(err);
  result.err = read_bytes(err_path);
  return result;
}

}  // namespace zu::wintest
