/*
 * Runs the tool as a child with its standard output and error joined on one pipe, gathers that
 * output as lines stamped with the time since the start, and can send it a signal once a caller's
 * rule says so. `run_tool` spawns the child, then loops polling the pipe. While a rule is pending
 * it polls with a 1 ms timeout, so the rule is asked about every millisecond even when there is no
 * output. Afterwards it blocks until more output or end of file, and then reaps the child to fill
 * the `ToolRun`.
 */
#include "tool_process.h"

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// Passed to `posix_spawn`, so the child gets the test's current environment, including variables a
// caller set just before the run.
extern char** environ;

namespace zu::test {
namespace {

using Clock = std::chrono::steady_clock;

// Splits what arrives into lines, each stamped with the time its end came in.
class LineSplitter {
 public:
  explicit LineSplitter(Clock::time_point start) : start_(start) {}

  // A chunk can hold several lines or only part of one; `partial_` carries an unfinished line into
  // the next call.
  void feed(std::string_view bytes, std::vector<OutputLine>& lines) {
    for (const char c : bytes) {
      if (c == '\n') {
        // After the move `partial_` is left unspecified; the clear makes it empty again.
        lines.push_back({Clock::now() - start_, std::move(partial_)});
        partial_.clear();
      } else {
        partial_ += c;
      }
    }
  }
  // Output that does not end in a newline still becomes a last line.
  void finish(std::vector<OutputLine>& lines) {
    if (!partial_.empty()) lines.push_back({Clock::now() - start_, std::move(partial_)});
  }

 private:
  Clock::time_point start_;
  std::string partial_;
};

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // With close-on-exec, the child keeps only the standard output and error copies made by dup2,
    // so the pipe reaches end of file once the child is gone.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

// `argv[0]` is used as a path, not searched for in PATH, and a failed spawn throws.
pid_t spawn(const std::vector<std::string>& args, int output) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  // The test server ignores SIGPIPE, and ignored signals stay ignored in a
  // new program: the tool gets the default it would have when run by hand.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
  return pid;
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& args, const KillRule& kill_rule) {
  return run_tool(args, kill_rule, SIGKILL);
}

ToolRun run_tool(const std::vector<std::string>& args, const KillRule& kill_rule, int signal_number) {
  Pipe pipe;
  const auto start = Clock::now();
  const pid_t pid = spawn(args, pipe.write);
  ::close(pipe.write);
  pipe.write = -1;

  ToolRun run;
  LineSplitter splitter(start);
  bool kill_sent = false;
  char buffer[4096];
  for (;;) {
    const bool ask = kill_rule && !kill_sent;
    pollfd pfd{pipe.read, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, ask ? 1 : -1);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));
    // The rule is asked even when the poll timed out, with the time since the start and the lines
    // so far.
    if (ask && kill_rule(Clock::now() - start, run.lines)) {
      ::kill(pid, signal_number);
      kill_sent = true;  // the pipe closes once the process is gone
    }
    // Covers a timeout (0) and an interrupted poll (-1 with EINTR).
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every writer is gone: the process has ended
    splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)), run.lines);
  }
  splitter.finish(run.lines);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.took = Clock::now() - start;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  // A child that ended on its own before the signal arrived has `killed` false, while `signalled`
  // only records that a signal was sent.
  run.killed = kill_sent && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.signalled = kill_sent;
  return run;
}

std::string ToolRun::output() const {
  std::string text;
  for (const auto& line : lines) text += line.text + "\n";
  return text;
}

}  // namespace zu::test

#endif
