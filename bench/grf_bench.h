// Shared pieces of the GRF benchmarks: a synthetic archive, and timing
// (and peak memory) of child processes such as cp and cat.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zu/grf.h"

extern char** environ;

namespace grf_bench {

struct Options {
  std::uint64_t size_mib = 64;
  std::uint64_t entries = 1250;  // about 52 KiB an entry, as at full size
  int runs = 3;
  bool keep = false;  // leave the archive behind for a look
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zu-grf-bench";
};

// --size-mib N --entries N --runs N --dir DIR --keep
inline Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--keep") {
      o.keep = true;
      --i;
      continue;
    }
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (value.empty()) {
      std::fprintf(stderr, "%s needs a value\n", key.c_str());
      std::exit(2);
    }
    if (key == "--size-mib")
      o.size_mib = std::stoull(value);
    else if (key == "--entries")
      o.entries = std::stoull(value);
    else if (key == "--runs")
      o.runs = std::stoi(value);
    else if (key == "--dir")
      o.dir = value;
    else {
      std::fprintf(stderr, "usage: %s [--size-mib N] [--entries N] [--runs N] [--dir DIR] [--keep]\n", argv[0]);
      std::exit(2);
    }
  }
  return o;
}

// Incompressible bytes, quickly.
inline void fill_random(zu::Bytes& out, std::uint64_t& state) {
  for (std::size_t i = 0; i < out.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    for (std::size_t k = 0; k < 8 && i + k < out.size(); ++k) out[i + k] = static_cast<std::uint8_t>(state >> (8 * k));
  }
}

inline std::string entry_name(std::uint64_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "data/texture/group_%03llu/entry_%05llu.bmp",
                static_cast<unsigned long long>(i % 100), static_cast<unsigned long long>(i));
  return name;
}

// Writes an archive of `entries` stored entries of random content, `size_mib`
// in all (sizes spread from half to one and a half times the mean).
inline void build_archive(const std::filesystem::path& path, const Options& o) {
  const std::uint64_t total = o.size_mib << 20;
  const std::uint64_t mean = total / o.entries;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  zu::GrfArchive archive;
  for (std::uint64_t i = 0; i < o.entries; ++i) {
    zu::GrfEntry e;
    e.name = entry_name(i);
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t size = mean / 2 + (state >> 33) % (mean + 1);
    e.data = zu::Bytes(size);
    fill_random(*e.data, state);
    e.compressed_size = e.real_size = static_cast<std::uint32_t>(size);
    e.aligned_size = static_cast<std::uint32_t>((size + 1023) / 1024 * 1024);
    e.flags = zu::grf_flag_file;
    archive.entries.emplace(e.name, std::move(e));
  }
  if (auto status = zu::write_archive(archive, path); !status.ok()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), status.error().render().c_str());
    std::exit(1);
  }
}

// This process's peak resident memory (VmHWM). Unlike getrusage() it starts
// afresh at exec, so a child started from a big parent is measured alone.
inline long own_peak_kib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// Processor time this process has used so far, user and system, in seconds.
inline double own_cpu_seconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ProcessRun {
  double seconds = 0;
  bool started = false;
  int status = 0;
  std::string out;  // standard output, when captured

  [[nodiscard]] bool succeeded() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a program to its end, in `cwd` when one is given; standard output
// goes to /dev/null or is captured. How it went is in the result.
inline ProcessRun spawn_process(const std::vector<std::string>& args, bool capture = false,
                                const std::filesystem::path& cwd = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessRun run;
  int pipe_fds[2] = {-1, -1};
  if (capture && ::pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  run.started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (capture) {
    ::close(pipe_fds[1]);
    char buffer[256];
    ssize_t n = 0;
    while (run.started && (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      run.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
  }
  if (run.started) ::waitpid(pid, &run.status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// As spawn_process(); a program that cannot start or fails ends this process.
inline ProcessRun run_process(const std::vector<std::string>& args, bool capture = false,
                              const std::filesystem::path& cwd = {}) {
  auto run = spawn_process(args, capture, cwd);
  if (!run.succeeded()) {
    std::fprintf(stderr, "%s %s\n", args.front().c_str(), run.started ? "failed" : "cannot start");
    std::exit(1);
  }
  return run;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Writes back dirty pages so one run's writes do not slow down the next.
inline void settle() { ::sync(); }

}  // namespace grf_bench
