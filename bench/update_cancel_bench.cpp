// How long a Ctrl-C takes to end `zupatch update` while it hashes the
// client: the game folder holds one 4 GiB file whose size matches the
// manifest, so the update's plan hashes it whole (verify_hashes on). The
// tool is started, sent SIGINT one second later, and the time from the
// signal to the end of the process is measured; the tool must end with
// status 130 (cancelled). Target: under 1 s. Before the cancel was asked
// between mapped windows, the hashing ran to its end first (22.7 s for
// three such files).
//
//   update_cancel_bench [--scale S] [--runs N] [--dir DIR] [--keep]
//   full size (scale 1): one 4 GiB file (sparse: nothing is written to disk)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "client_bench.h"

extern char** environ;

namespace {

using namespace client_bench;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t full_bytes = std::uint64_t{4} << 30;
constexpr auto signal_after = std::chrono::seconds(1);

struct Stopped {
  bool signalled = false;  // the process still ran when the signal was due
  int exit_code = -1;      // -1: ended by a signal
  double after_signal = 0;
};

// Runs the tool, sends SIGINT `signal_after` after its start and waits.
Stopped interrupt_update(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw Failure(args.front() + " cannot start");
  const auto start = Clock::now();
  Stopped stopped;
  int status = 0;
  while (Clock::now() - start < signal_after) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      stopped.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return stopped;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto sent = Clock::now();
  ::kill(pid, SIGINT);
  stopped.signalled = true;
  ::waitpid(pid, &status, 0);
  stopped.after_signal = std::chrono::duration<double>(Clock::now() - sent).count();
  stopped.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return stopped;
}

int run(const Options& o) {
  Scratch scratch(o, "update-cancel");
  zu::test::HttpsServer server;
  const auto game = scratch.path() / "game";
  std::filesystem::create_directories(game);
  const std::uint64_t size = scaled(full_bytes, o.scale);
  {
    // A sparse file: its pages read as zeros, which hash at the same speed.
    std::ofstream(game / "big.bin", std::ios::binary).close();
    std::filesystem::resize_file(game / "big.bin", size);
  }
  zu::Manifest manifest = base_manifest(server);
  zu::ManifestFile big;
  big.path = "big.bin";
  big.size = size;
  big.hash = std::string(64, '0');  // not its content: the file is pending once hashed
  big.raw = "raw/big.bin";
  big.delivery = zu::DeliveryKind::raw;
  manifest.files.push_back(big);
  const std::string url = publish_manifest(server, manifest);

  // The tool's per-user folders, below the scratch folder.
  ::setenv("LOCALAPPDATA", (scratch.path() / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (scratch.path() / "tmp").c_str(), 1);
  const std::vector<std::string> args = {ZUPATCH_EXE,      "update",
                                         "--game-dir",     game.string(),
                                         "--manifest-url", url,
                                         "--pubkey",       zu::to_hex(zu::test::test_key()),
                                         "--ca-file",      server.ca_file().string(),
                                         "--server-id",    "bench"};

  std::printf("Ctrl-C during the update's hashing: one file of %.0f MiB, SIGINT %.1f s after the start, %d run(s)\n",
              mib(size), std::chrono::duration<double>(signal_after).count(), o.runs);
  double worst = 0;
  int signalled = 0;
  for (int r = 0; r < o.runs; ++r) {
    const auto stopped = interrupt_update(args);
    if (!stopped.signalled) {
      std::printf("  run %d: ended before the signal (status %d): the file hashes in under %.1f s at this size\n",
                  r + 1, stopped.exit_code, std::chrono::duration<double>(signal_after).count());
      continue;
    }
    ++signalled;
    worst = std::max(worst, stopped.after_signal);
    std::printf("  run %d: ended %.3f s after SIGINT, status %d%s\n", r + 1, stopped.after_signal, stopped.exit_code,
                stopped.exit_code == 130 ? " (cancelled)" : "");
    if (stopped.exit_code != 130) throw Failure("the update did not end as cancelled");
  }
  if (signalled == 0) return 0;
  const bool pass = worst < 1.0;
  std::printf("  slowest: %.3f s (target < 1 s): %s\n", worst, pass ? "PASS" : "MISS");
  return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("update_cancel_bench", argc, argv, run); }
