// Runs the command-line tool (or a command line through the shell) in a
// folder and captures what it printed, for tests that drive it as a process.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zu::test {

struct ToolRun {
  int status = -1;  // the exit code, -1 when the process did not exit normally
  std::string out;
  std::string err;
  // run_interrupted: why the interrupt could not be sent (Windows only).
  std::error_code interrupt_error;
};

// `command_line` is run by /bin/sh (cmd.exe on Windows) with `dir` as working folder; stdout and
// stderr go to files in `dir` (overwritten on every run) and are read back.
ToolRun run_in_shell(const std::filesystem::path& dir, const std::string& command_line);

// Runs `command_line` (one program, no shell) in `dir` and interrupts it
// after `after` the way Ctrl-C does: SIGINT on POSIX; on Windows the program
// runs in its own process group and gets Ctrl-Break, the console event a
// process can send to another. Output as for run_in_shell.
ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after);

// Runs `program` with `args`, each passed as one argument exactly (no shell
// on either system, so the same argument list means the same thing on both),
// in `dir`, and waits for it. Output as for run_in_shell, except that on
// Windows the text mode's CR LF line ends come back as LF. The child
// inherits this process's environment.
ToolRun run_program(const std::filesystem::path& dir, const std::filesystem::path& program,
                    const std::vector<std::string>& args);

// run_program of the zupatch binary built with the tests.
ToolRun run_zupatch(const std::filesystem::path& dir, const std::vector<std::string>& args);

// A program started in `dir` with `args` (as for run_program), its standard
// output and error going to the files `out_name` and `err_name` of `dir`,
// left running until the object goes: then it is ended at once.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::filesystem::path& dir, const std::filesystem::path& program,
                    const std::vector<std::string>& args, const std::string& out_name, const std::string& err_name);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  [[nodiscard]] bool started() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;  // a pid on POSIX, a process HANDLE on Windows
};

// `text` split on spaces, for tables of arguments that hold no space.
std::vector<std::string> words(std::string_view text);

// Quotes `text` as one word of that shell.
std::string shell_quote(const std::string& text);

// The zupatch binary built with the tests, quoted for a command line.
std::string zupatch_command();

}  // namespace zu::test
