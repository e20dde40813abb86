// read_bundle against `zstd -d -c` of the same compressed blob, in one run.
//
//   bundle_read [--size MIB] [--level N] [--frame-size MIB] [--runs N]
//
// A generator process builds a bundle of client-like content (text, images
// with runs of colour, sampled signals, some noise) and writes the bundle and
// its blob to temporary files. Then:
//   - read_bundle runs in a child process started from this small parent, so
//     that its peak resident size (ru_maxrss, which a process inherits from
//     the one that started it) holds only the read: the bundle bytes, the
//     decompressed blob and the tables;
//   - `zstd -d -c -q BLOB` runs with its output sent to /dev/null.
// Both are the best of --runs runs. Printed: throughput of each and their
// ratio (target >= 0.8), and the peak memory against bundle + 1.1 x
// decompressed size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "machine.h"
#include "zu/bundle.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double mib = 1024.0 * 1024.0;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// ---- content that compresses roughly like a game client -------------------

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {
    for (int i = 0; i < 600; ++i) {
      std::string word;
      const int len = 2 + static_cast<int>(rng_() % 9);
      for (int k = 0; k < len; ++k) word.push_back(static_cast<char>('a' + rng_() % 26));
      words_.push_back(word);
    }
  }

  zu::Bytes make(std::size_t size) {
    zu::Bytes out;
    out.reserve(size);
    switch (rng_() % 10) {
      case 0:
      case 1:
      case 2: text(out, size); break;
      case 3:
      case 4:
      case 5: image(out, size); break;
      case 6:
      case 7:
      case 8: signal(out, size); break;
      default: noise(out, size); break;
    }
    out.resize(size);
    return out;
  }

 private:
  void text(zu::Bytes& out, std::size_t size) {
    while (out.size() < size) {
      const auto& w = words_[std::min<std::size_t>(words_.size() - 1, static_cast<std::size_t>(skewed() * 600))];
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(rng_() % 12 == 0 ? '\n' : ' ');
      if (rng_() % 20 == 0) {
        const auto number = std::to_string(rng_() % 100000);
        out.insert(out.end(), number.begin(), number.end());
        out.push_back(',');
      }
    }
  }
  // Palette indexes with runs, the way sprites and tiles look.
  void image(zu::Bytes& out, std::size_t size) {
    std::uint8_t colour = 0;
    while (out.size() < size) {
      const std::size_t run = 1 + rng_() % 24;
      if (rng_() % 3 == 0) colour = static_cast<std::uint8_t>(rng_() % 48);
      out.insert(out.end(), run, colour);
    }
  }
  // A noisy random walk in 16-bit samples, like recorded sound.
  void signal(zu::Bytes& out, std::size_t size) {
    int value = 0;
    while (out.size() < size) {
      value += static_cast<int>(rng_() % 33) - 16;
      value = std::clamp(value, -30000, 30000);
      out.push_back(static_cast<std::uint8_t>(value & 0xFF));
      out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
  }
  void noise(zu::Bytes& out, std::size_t size) {
    while (out.size() < size) out.push_back(static_cast<std::uint8_t>(rng_()));
  }
  double skewed() {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    return u * u * u;
  }

  std::mt19937_64 rng_;
  std::vector<std::string> words_;
};

// ---- processes -------------------------------------------------------------

// Runs argv with stdout sent to `stdout_fd` (or /dev/null when -1); returns
// the exit status, or -1 when it cannot start.
int run(const std::vector<std::string>& args, int stdout_fd = -1) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- the child: one read_bundle measurement --------------------------------

int measure_child(const std::string& file, int runs) {
  const long baseline_kib = peak_rss_kib();
  zu::Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(file)));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  double best = 1e300;
  std::uint64_t decompressed = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    auto bundle = zu::read_bundle(bytes);
    const double took = seconds_since(start);
    if (!bundle.ok()) {
      std::fprintf(stderr, "read_bundle failed: %s\n", bundle.error().render().c_str());
      return 1;
    }
    decompressed = bundle->decompressed_size();
    best = std::min(best, took);
  }
  std::printf("%.6f %ld %ld %llu\n", best, baseline_kib, peak_rss_kib(), static_cast<unsigned long long>(decompressed));
  return 0;
}

struct ChildResult {
  double seconds = 0;
  long baseline_kib = 0;
  long peak_kib = 0;
  unsigned long long decompressed = 0;
};

void write_bytes(const std::filesystem::path& path, zu::ByteView bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t read_u64_le(const zu::Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The generator child: builds the bundle and writes it and its blob into
// `dir`; prints the entry count and the seconds write_bundle took.
int generate_child(const std::filesystem::path& dir, std::size_t size_mib, int level, std::size_t frame_mib) {
  // Entries of 4 KiB to 4 MiB (log-uniform sizes).
  const std::size_t total = size_mib << 20;
  Generator gen(42);
  std::mt19937_64 sizes(7);
  std::vector<zu::Bytes> contents;
  for (std::size_t made = 0; made < total;) {
    const double exponent = std::uniform_real_distribution<double>(12.0, 22.0)(sizes);
    const std::size_t size = std::min(total - made, static_cast<std::size_t>(std::pow(2.0, exponent)));
    contents.push_back(gen.make(size));
    made += size;
  }
  std::vector<zu::BundleSource> sources;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    zu::BundleSource s;
    s.path = "data/bench/file" + std::to_string(i) + ".bin";
    s.kind = i % 2 == 0 ? zu::BundleEntryKind::loose_file : zu::BundleEntryKind::grf_entry;
    if (s.kind == zu::BundleEntryKind::grf_entry) s.grf_name = "data.grf";
    s.content = contents[i];
    sources.push_back(std::move(s));
  }
  zu::BundleWriteOptions options;
  options.zstd_level = level;
  options.frame_size = frame_mib << 20;
  const auto start = Clock::now();
  const auto bundle = zu::write_bundle(sources, options);
  const double seconds = seconds_since(start);
  if (!bundle.ok()) {
    std::fprintf(stderr, "write_bundle failed: %s\n", bundle.error().render().c_str());
    return 1;
  }
  const std::uint64_t table_end = read_u64_le(*bundle, 16);
  const std::uint64_t blob_length = read_u64_le(*bundle, 24);
  write_bytes(dir / "bench.zupatch", *bundle);
  write_bytes(dir / "bench.zst", zu::ByteView(*bundle).subspan(table_end, blob_length));
  std::printf("%zu %.6f\n", sources.size(), seconds);
  return 0;
}

std::string run_captured(const std::vector<std::string>& args, int& rc) {
  int fds[2];
  if (pipe(fds) != 0) {
    rc = -1;
    return {};
  }
  rc = run(args, fds[1]);
  close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size_mib = 32;
  int level = 3;
  std::size_t frame_mib = 4;
  int runs = 3;
  std::string measure_file;
  std::string generate_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    const std::string val = argv[i + 1];
    if (opt == "--size")
      size_mib = std::stoul(val);
    else if (opt == "--level")
      level = std::stoi(val);
    else if (opt == "--frame-size")
      frame_mib = std::stoul(val);
    else if (opt == "--runs")
      runs = std::max(1, std::stoi(val));
    else if (opt == "--measure")
      measure_file = val;
    else if (opt == "--generate")
      generate_dir = val;
    else {
      std::fprintf(stderr, "usage: bundle_read [--size MIB] [--level N] [--frame-size MIB] [--runs N]\n");
      return 2;
    }
  }
  // The children print only their figures: the parent reads them from their output.
  if (!measure_file.empty()) return measure_child(measure_file, runs);
  if (!generate_dir.empty()) return generate_child(generate_dir, size_mib, level, frame_mib);
  zu::bench::print_machine();

  if (run({"zstd", "--version"}) != 0) {
    std::fprintf(stderr, "bundle_read: the zstd command is needed as the peer\n");
    return 1;
  }
  // Each step runs in a child started from this small parent: a process
  // inherits the peak resident size of the one that started it, so the
  // generator's memory must not show up in the reader's figure.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto dir = std::filesystem::temp_directory_path() / ("zu-bench-bundle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto bundle_file = dir / "bench.zupatch";
  const auto blob_file = dir / "bench.zst";

  int rc = 0;
  const std::string generated =
      run_captured({self, "--generate", dir.string(), "--size", std::to_string(size_mib), "--level",
                    std::to_string(level), "--frame-size", std::to_string(frame_mib)},
                   rc);
  std::size_t entry_count = 0;
  double write_seconds = 0;
  if (rc != 0 || std::sscanf(generated.c_str(), "%zu %lf", &entry_count, &write_seconds) != 2) {
    std::filesystem::remove_all(dir);
    std::fprintf(stderr, "bundle_read: building the bundle failed\n");
    return 1;
  }
  const auto bundle_bytes = static_cast<double>(std::filesystem::file_size(bundle_file));

  const std::string measured =
      run_captured({self, "--measure", bundle_file.string(), "--runs", std::to_string(runs)}, rc);
  ChildResult ours;
  const bool ours_ok = rc == 0 && std::sscanf(measured.c_str(), "%lf %ld %ld %llu", &ours.seconds, &ours.baseline_kib,
                                              &ours.peak_kib, &ours.decompressed) == 4;

  double zstd_best = 1e300;
  bool zstd_ok = true;
  for (int i = 0; i < runs && zstd_ok; ++i) {
    const auto start = Clock::now();
    zstd_ok = run({"zstd", "-d", "-c", "-q", blob_file.string()}) == 0;
    zstd_best = std::min(zstd_best, seconds_since(start));
  }
  std::filesystem::remove_all(dir);
  if (!ours_ok || !zstd_ok) {
    std::fprintf(stderr, "bundle_read: a measurement failed (read_bundle: %s, zstd: %s)\n", ours_ok ? "ok" : "failed",
                 zstd_ok ? "ok" : "failed");
    return 1;
  }

  const double content = static_cast<double>(ours.decompressed);
  const double ours_mibs = content / mib / ours.seconds;
  const double zstd_mibs = content / mib / zstd_best;
  const double ratio = ours_mibs / zstd_mibs;
  const double allowed_kib = (bundle_bytes + 1.1 * content) / 1024.0;
  std::printf(
      "bundle: %zu entries, %.1f MiB of content, %.1f MiB file (zstd level %d, %zu MiB frames), written in %.2f s\n",
      entry_count, content / mib, bundle_bytes / mib, level, frame_mib, write_seconds);
  std::printf("read_bundle        %8.3f s  %8.1f MiB/s   (best of %d; bundle already in memory)\n", ours.seconds,
              ours_mibs, runs);
  std::printf("zstd -d -c >null   %8.3f s  %8.1f MiB/s   (best of %d; whole process)\n", zstd_best, zstd_mibs, runs);
  std::printf("throughput ratio   %.3f  (target >= 0.8) %s\n", ratio, ratio >= 0.8 ? "met" : "NOT MET");
  std::printf("peak memory        %.1f MiB (at process start %.1f MiB) vs bundle + 1.1 x content = %.1f MiB %s\n",
              static_cast<double>(ours.peak_kib) / 1024.0, static_cast<double>(ours.baseline_kib) / 1024.0,
              allowed_kib / 1024.0, static_cast<double>(ours.peak_kib) <= allowed_kib ? "met" : "NOT MET");
  return 0;
}
