// Runs the zupatch tool as a child process with its output (standard output
// and error together) captured line by line and time-stamped, and can end it
// with SIGKILL after a delay, as a crash or a power cut would.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zu::test {

using Seconds = std::chrono::duration<double>;

struct OutputLine {
  Seconds at;  // since the process was started
  std::string text;
};

struct ToolRun {
  std::optional<int> exit_code;  // empty when a signal ended the process
  bool killed = false;           // ended by our SIGKILL
  bool signalled = false;        // the rule's signal was sent
  Seconds took{};
  std::vector<OutputLine> lines;

  [[nodiscard]] std::string output() const;
  [[nodiscard]] bool succeeded() const { return exit_code == 0; }
};

// Called about every millisecond while the tool runs, with the time since
// its start and its output so far; answering true kills it with SIGKILL.
using KillRule = std::function<bool(Seconds, const std::vector<OutputLine>&)>;

// Starts the tool with `args` in this process's environment and waits for it.
ToolRun run_tool(const std::vector<std::string>& args, const KillRule& kill_rule = {});

// The same, sending `signal_number` (SIGINT: a Ctrl-C) instead of SIGKILL
// when the rule answers true; the tool may then finish its step and exit.
ToolRun run_tool(const std::vector<std::string>& args, const KillRule& kill_rule, int signal_number);

}  // namespace zu::test
