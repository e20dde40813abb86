// Streams a file through hash_file and through `b3sum --num-threads 1` in the
// same run and prints the throughput ratio (target >= 0.95) and our peak
// memory (target: flat, independent of the file size).
//   hash_file_bench [size_mib=1024] [folder=/tmp]
#include <cstdio>

#include "bench_util.h"
#include "machine.h"
#include "zu/hash.h"

int main(int argc, char** argv) {
  zu::bench::print_machine();
  const std::uint64_t size = zu::bench::mib_arg(argc, argv, 1, 1024);
  const std::filesystem::path dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  const auto file = dir / "zu-hash-bench.bin";
  zu::bench::write_pattern_file(file, size);
  const double rss_before = zu::bench::peak_rss_mib();

  const std::string peer = "b3sum --num-threads 1 '" + file.string() + "' > /dev/null";
  zu::bench::time_command(peer);  // warm the page cache for both
  double ours = 1e9;
  double theirs = 1e9;
  for (int round = 0; round < 3; ++round) {
    ours = std::min(ours, zu::bench::seconds_of([&] {
                      if (!zu::hash_file(file).ok()) std::exit(2);
                    }));
    theirs = std::min(theirs, zu::bench::time_command(peer));
  }
  std::filesystem::remove(file);

  const double mib = static_cast<double>(size) / (1 << 20);
  std::printf("hash_file: %.0f MiB in %.3f s (%.0f MiB/s)\n", mib, ours, mib / ours);
  std::printf("b3sum --num-threads 1: %.3f s (%.0f MiB/s)\n", theirs, mib / theirs);
  std::printf("throughput ratio (ours / b3sum): %.2f (target >= 0.95)\n", theirs / ours);
  std::printf("peak memory: %.1f MiB before hashing, %.1f MiB after (file %.0f MiB)\n", rss_before,
              zu::bench::peak_rss_mib(), mib);
  return 0;
}
