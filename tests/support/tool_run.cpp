#include "support/tool_run.h"

#include <cstdlib>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#include <thread>
#else
#include <sys/wait.h>
#endif

namespace zu::test {

#ifdef _WIN32

// cmd.exe: a word in double quotes, an inner quote escaped as the C runtime's
// command-line rules read it.
std::string shell_quote(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '\\';
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string zupatch_command() { return shell_quote(std::filesystem::path(ZU_ZUPATCH_BIN).make_preferred().string()); }

ToolRun run_in_shell(const std::filesystem::path& dir, const std::string& command_line) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  // cmd /c drops the first and the last quote of a line that starts with
  // one: the whole line is put in one more pair.
  const std::string command = "\"cd /d " + shell_quote(dir.string()) + " && " + command_line + " >" +
                              shell_quote(out.string()) + " 2>" + shell_quote(err.string()) + "\"";
  ToolRun run;
  run.status = std::system(command.c_str());
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

Handle inheritable_output(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after) {
  const auto out_path = dir / "stdout.txt";
  const auto err_path = dir / "stderr.txt";
  ToolRun run;
  {
    const Handle out = inheritable_output(out_path);
    const Handle err = inheritable_output(err_path);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out.get();
    si.hStdError = err.get();
    PROCESS_INFORMATION pi{};
    std::wstring command = wide(command_line);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, dir.c_str(),
                        &si, &pi)) {
      run.err = "cannot start: " + std::to_string(GetLastError());
      return run;
    }
    const Handle process(pi.hProcess);
    const Handle thread(pi.hThread);
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(after.count() * 1000)) == WAIT_TIMEOUT) {
      GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
    }
    if (WaitForSingleObject(process.get(), 20'000) == WAIT_TIMEOUT) TerminateProcess(process.get(), 124);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) run.status = static_cast<int>(code);
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

#else

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string zupatch_command() { return shell_quote(ZU_ZUPATCH_BIN); }

ToolRun run_in_shell(const std::filesystem::path& dir, const std::string& command_line) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  const std::string command = "cd " + shell_quote(dir.string()) + " && " + command_line + " >" +
                              shell_quote(out.string()) + " 2>" + shell_quote(err.string());
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after) {
  // The status the program itself ends with, not timeout's own.
  return run_in_shell(dir,
                      "timeout -k 20 --preserve-status -s INT " + std::to_string(after.count()) + " " + command_line);
}

#endif

}  // namespace zu::test
