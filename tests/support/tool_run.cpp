/*
 * Runs a program or a shell command line in a given folder, with standard output and error sent to
 * stdout.txt and stderr.txt there, then reads both files back into a ToolRun with the exit status.
 * On POSIX run_program forks and execs the program directly; on Windows it starts it with
 * CreateProcessW and turns CR LF into LF. run_in_shell always hands the line to std::system.
 * BackgroundProgram keeps a started process in one intptr_t, a pid or a HANDLE, and ends it on
 * destruction, while run_interrupted sends the Ctrl-C equivalent after a delay. Runs in one folder
 * share the two file names, so they must not overlap.
 */
#include "support/tool_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#include <thread>

#include "zu/platform/command_line.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zu::test {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // find gives npos once no space is left, capped to the text's end; empty pieces from repeated
    // spaces are skipped. Example: "a  b" gives "a" (at 0, end 1), skips at 2 (end 2), then "b"
    // (at 3, end 4).
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

ToolRun run_zupatch(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_program(dir, ZU_ZUPATCH_BIN, args);
}

#ifdef _WIN32

// cmd.exe: a word in double quotes, an inner quote escaped as the C runtime's
// command-line rules read it.
std::string shell_quote(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // A backslash before an inner quote is what the runtime's parser reads as a literal quote: say
    // "hi" becomes "say \"hi\"".
    if (c == '"') quoted += '\\';
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// make_preferred writes the build's path with Windows separators on the command line.
std::string zupatch_command() { return shell_quote(std::filesystem::path(ZU_ZUPATCH_BIN).make_preferred().string()); }

ToolRun run_in_shell(const std::filesystem::path& dir, const std::string& command_line) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  // cmd /c drops the first and the last quote of a line that starts with
  // one: the whole line is put in one more pair.
  const std::string command = "\"cd /d " + shell_quote(dir.string()) + " && " + command_line + " >" +
                              shell_quote(out.string()) + " 2>" + shell_quote(err.string()) + "\"";
  ToolRun run;
  // On Windows std::system returns the command's exit code itself, so no wait-status decoding is
  // needed.
  run.status = std::system(command.c_str());
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const {
    // CreateFileW fails with INVALID_HANDLE_VALUE and other calls with null, so neither is closed.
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
  // The handles must be inheritable for CreateProcessW to pass them on as the child's output;
  // CREATE_ALWAYS empties a file left by an earlier run.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

struct Started {
  Handle process;
  DWORD id = 0;
};

// Starts a command line in `dir` with `flags`, its output into the two files.
Started start(const std::filesystem::path& dir, std::wstring command, const std::filesystem::path& out_path,
              const std::filesystem::path& err_path, DWORD flags, std::string& failure) {
  // These copies close when start returns; the child keeps its own inherited handles, so its
  // output continues.
  const Handle out = inheritable_output(out_path);
  const Handle err = inheritable_output(err_path);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out.get();
  si.hStdError = err.get();
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command buffer, which is why command is taken by value;
  // handle inheritance is on so the two files reach the child.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, dir.c_str(), &si, &pi)) {
    failure = "cannot start: " + std::to_string(GetLastError());
    // An empty Started has a null process handle, which callers test; failure holds the error
    // number.
    return {};
  }
  // Only the process handle is kept; the thread handle is closed at once.
  CloseHandle(pi.hThread);
  return {Handle(pi.hProcess), pi.dwProcessId};
}

// Starts `program` with `args` in `dir`, its output into the two files.
Handle spawn(const std::filesystem::path& dir, const std::filesystem::path& program,
             const std::vector<std::string>& args, const std::filesystem::path& out_path,
             const std::filesystem::path& err_path, std::string& failure) {
  std::wstring command;
  platform::append_windows_argument(command, std::filesystem::path(program).make_preferred().wstring());
  for (const auto& arg : args) platform::append_windows_argument(command, wide(arg));
  return start(dir, std::move(command), out_path, err_path, 0, failure).process;
}

std::string lf_lines(std::string text) {
  std::size_t at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  return text;
}

}  // namespace

ToolRun run_program(const std::filesystem::path& dir, const std::filesystem::path& program,
                    const std::vector<std::string>& args) {
  const auto out_path = dir / "stdout.txt";
  const auto err_path = dir / "stderr.txt";
  ToolRun run;
  {
    const Handle process = spawn(dir, program, args, out_path, err_path, run.err);
    // A failed start leaves status -1 and the reason in run.err.
    if (!process) return run;
    // After 300 seconds the child is ended with code 124; the wait that follows makes sure it has
    // ended before its exit code and files are read.
    if (WaitForSingleObject(process.get(), 300'000) == WAIT_TIMEOUT) TerminateProcess(process.get(), 124);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) run.status = static_cast<int>(code);
  }
  // The tool writes text in Windows' text mode, each line ending in CR LF;
  // given back with LF, one table of expected output serves both systems.
  run.out = lf_lines(read_file(out_path));
  run.err = lf_lines(read_file(err_path));
  return run;
}

BackgroundProgram::BackgroundProgram(const std::filesystem::path& dir, const std::filesystem::path& program,
                                     const std::vector<std::string>& args, const std::string& out_name,
                                     const std::string& err_name) {
  std::string failure;
  // release hands the raw HANDLE to handle_, and the destructor wraps it again; a failed spawn
  // gives null, stored as -1 so started() is false.
  handle_ =
      reinterpret_cast<std::intptr_t>(spawn(dir, program, args, dir / out_name, dir / err_name, failure).release());
  if (handle_ == 0) handle_ = -1;
}

BackgroundProgram::~BackgroundProgram() {
  if (handle_ == -1) return;
  // The new Handle closes the process handle once the wait is over.
  const Handle process(reinterpret_cast<HANDLE>(handle_));
  TerminateProcess(process.get(), 1);
  // The wait, at most 20 seconds, lets the killed process end before its handle is closed.
  WaitForSingleObject(process.get(), 20'000);
}

ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after) {
  const auto out_path = dir / "stdout.txt";
  const auto err_path = dir / "stderr.txt";
  ToolRun run;
  {
    // A new process group lets the Ctrl-Break reach the child alone, since the group's id is its
    // process id.
    const Started started = start(dir, wide(command_line), out_path, err_path, CREATE_NEW_PROCESS_GROUP, run.err);
    if (!started.process) return run;
    const HANDLE process = started.process.get();
    // A program that ends before `after` gets no interrupt.
    if (WaitForSingleObject(process, static_cast<DWORD>(after.count() * 1000)) == WAIT_TIMEOUT) {
      if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, started.id)) {
        run.interrupt_error = {static_cast<int>(GetLastError()), std::system_category()};
        TerminateProcess(process, 124);  // nothing else would end it early
      }
    }
    // After the interrupt it has 20 seconds to end by itself, then it is ended with 124, as the
    // POSIX side's timeout -k 20 does.
    if (WaitForSingleObject(process, 20'000) == WAIT_TIMEOUT) TerminateProcess(process, 124);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code)) run.status = static_cast<int>(code);
  }
  // Unlike run_program, the text here comes back with its line ends as written.
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

#else

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Single quotes make every character literal except the quote itself, which is closed,
      // escaped and reopened: it's becomes 'it'\''s'.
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
  // std::system returns a wait status; a shell ended by a signal has no exit code and gives -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

namespace {

// Starts `program` with `args` in `dir`, its output into the two files; -1
// when it cannot fork.
pid_t spawn(const std::filesystem::path& dir, const std::filesystem::path& program,
            const std::vector<std::string>& args, const std::filesystem::path& out_path,
            const std::filesystem::path& err_path) {
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a copy of a threaded process.
  const std::string program_text = program.string();
  std::vector<char*> argv;
  // argv points into program_text and args, which outlive the exec; execv needs the closing null.
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // O_CLOEXEC only affects these extra descriptors: dup2 onto 1 and 2 makes copies without the
    // flag, which survive the exec.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Exit 126 marks a child that could not be set up and 127 an exec that failed, the codes
    // shells use for cannot run and not found.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // In the parent pid is the child's, or -1 when fork failed.
  return pid;
}

// The exit status of `pid`, -1 when it did not exit normally.
int wait_for(pid_t pid) {
  int raw = 0;
  pid_t waited = 0;
  do {
    // waitpid is retried when a signal interrupts it, so the child's status is not lost.
    waited = ::waitpid(pid, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  // A child ended by a signal, or a wait that failed, gives -1.
  return waited == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

ToolRun run_program(const std::filesystem::path& dir, const std::filesystem::path& program,
                    const std::vector<std::string>& args) {
  const auto out_path = dir / "stdout.txt";
  const auto err_path = dir / "stderr.txt";
  ToolRun run;
  const pid_t pid = spawn(dir, program, args, out_path, err_path);
  if (pid < 0) {
    run.err = "cannot start: fork failed";
    return run;
  }
  run.status = wait_for(pid);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

BackgroundProgram::BackgroundProgram(const std::filesystem::path& dir, const std::filesystem::path& program,
                                     const std::vector<std::string>& args, const std::string& out_name,
                                     const std::string& err_name)
    : handle_(spawn(dir, program, args, dir / out_name, dir / err_name)) {}

BackgroundProgram::~BackgroundProgram() {
  if (handle_ == -1) return;
  ::kill(static_cast<pid_t>(handle_), SIGTERM);
  // The wait reaps the child, so no zombie is left behind.
  wait_for(static_cast<pid_t>(handle_));
}

ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after) {
  // The status the program itself ends with, not timeout's own.
  return run_in_shell(dir,
                      "timeout -k 20 --preserve-status -s INT " + std::to_string(after.count()) + " " + command_line);
}

#endif

}  // namespace zu::test
