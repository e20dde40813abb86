// Small helpers shared by the benchmarks: wall-clock timing, peak memory,
// running a peer tool, and scratch files.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zu::bench {

inline double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peak resident memory of this process, in MiB.
inline double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs a shell command and returns its wall-clock time; aborts when it fails.
inline double time_command(const std::string& command) {
  int status = 0;
  const double t = seconds_of([&] { status = std::system(command.c_str()); });
  if (status != 0) {
    std::fprintf(stderr, "peer command failed: %s\n", command.c_str());
    std::exit(2);
  }
  return t;
}

// Fills a file with `size` bytes of a cheap pseudo-random pattern.
inline void write_pattern_file(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  std::uint64_t written = 0;
  while (written < size) {
    for (auto& w : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(size - written, block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), n);
    written += static_cast<std::uint64_t>(n);
  }
}

inline std::uint64_t mib_arg(int argc, char** argv, int index, std::uint64_t fallback_mib) {
  return (argc > index ? std::strtoull(argv[index], nullptr, 10) : fallback_mib) << 20;
}

}  // namespace zu::bench
