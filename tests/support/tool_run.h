// Runs a command line through the shell in a folder and captures what it
// printed, for tests that drive the command-line tool as a process.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace zu::test {

struct ToolRun {
  int status = -1;  // the exit code, -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// `command_line` is run by /bin/sh (cmd.exe on Windows) with `dir` as working folder; stdout and
// stderr go to files in `dir` (overwritten on every run) and are read back.
ToolRun run_in_shell(const std::filesystem::path& dir, const std::string& command_line);

// Runs `command_line` (one program, no shell) in `dir` and interrupts it
// after `after` the way Ctrl-C does: SIGINT on POSIX; on Windows the program
// runs in its own process group and gets Ctrl-Break, the console event a
// process can send to another. Output as for run_in_shell.
ToolRun run_interrupted(const std::filesystem::path& dir, const std::string& command_line, std::chrono::seconds after);

// Quotes `text` as one word of that shell.
std::string shell_quote(const std::string& text);

// The zupatch binary built with the tests, quoted for a command line.
std::string zupatch_command();

}  // namespace zu::test
