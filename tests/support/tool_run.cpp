#include "support/tool_run.h"

#include <cstdlib>

#include "support/temp_dir.h"

#ifndef _WIN32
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

#endif

}  // namespace zu::test
