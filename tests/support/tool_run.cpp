#include "support/tool_run.h"

#include <cstdlib>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace zu::test {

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
#ifndef _WIN32
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#else
  run.status = raw;
#endif
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

}  // namespace zu::test
