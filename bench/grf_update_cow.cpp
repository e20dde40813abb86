// One changed 64 KiB entry into two archives of the same entries, one three
// times the bytes of the other (larger entries), updated the way an update
// changes an archive (update_made_entries, copy-on-write), against one cp of
// the smaller archive in the same run. The bytes the update wrote are read
// from the process's I/O counters. Targets: the larger archive's update <=
// 1.2 x the smaller's (no step grows with the archive's bytes); the smaller's
// <= 0.1 x one cp; bytes written <= 1.1 x (the entry's stored size + the
// table) + 1 MiB.
//
//   grf_update_cow [--scale S] [--runs N] [--dir DIR]
//   full size (scale 1): 20,000 entries in 1 GiB and in 3 GiB
#ifndef _WIN32
#include <chrono>
#include <cstring>
#include <fstream>

#include "grf_bench.h"
#include "machine.h"

namespace {

constexpr std::uint64_t full_entries = 20000;
constexpr std::uint64_t full_mib = 1024;
constexpr std::size_t changed_size = 64 << 10;

// Bytes this process has caused to be written to storage so far.
std::uint64_t written_bytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "write_bytes:") return value;
  }
  return 0;
}

struct Measured {
  double seconds;
  std::uint64_t bytes;
  std::uint64_t stored;  // the new entry's stored size
};

// One update of `name` with fresh random content, timed.
Measured update_once(const std::filesystem::path& path, const std::string& name, std::uint64_t seed) {
  zu::Bytes content(changed_size);
  grf_bench::fill_random(content, seed);
  auto made = zu::make_entry(name, content);
  if (!made.ok()) {
    std::fprintf(stderr, "make_entry: %s\n", made.error().render().c_str());
    std::exit(1);
  }
  const std::uint64_t stored = made->compressed_size;
  std::vector<zu::Result<zu::GrfEntry>> entries;
  entries.push_back(std::move(made));
  grf_bench::settle();
  const std::uint64_t before = written_bytes();
  const auto start = std::chrono::steady_clock::now();
  const auto put = zu::update_made_entries(path, std::move(entries), false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!put.status.ok()) {
    std::fprintf(stderr, "update: %s\n", put.status.error().render().c_str());
    std::exit(1);
  }
  return {seconds, written_bytes() - before, stored};
}

}  // namespace

int main(int argc, char** argv) {
  zu::bench::print_machine();
  double scale = 1;
  int runs = 5;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zu-grf-update-cow";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--scale") {
      scale = std::stod(argv[i + 1]);
    } else if (key == "--runs") {
      runs = std::stoi(argv[i + 1]);
    } else if (key == "--dir") {
      dir = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--scale S] [--runs N] [--dir DIR]\n", argv[0]);
      return 2;
    }
  }
  std::filesystem::create_directories(dir);
  grf_bench::Options small;
  small.entries = std::max<std::uint64_t>(20, static_cast<std::uint64_t>(full_entries * scale));
  small.size_mib = std::max<std::uint64_t>(4, static_cast<std::uint64_t>(full_mib * scale));
  grf_bench::Options large = small;
  large.size_mib = small.size_mib * 3;
  const auto small_path = dir / "small.grf";
  const auto large_path = dir / "large.grf";
  grf_bench::build_archive(small_path, small);
  grf_bench::build_archive(large_path, large);

  std::vector<double> cp_times;
  for (int r = 0; r < runs; ++r) {
    std::filesystem::remove(dir / "copy.grf");
    grf_bench::settle();
    cp_times.push_back(grf_bench::run_process({"cp", small_path.string(), (dir / "copy.grf").string()}).seconds);
  }
  std::filesystem::remove(dir / "copy.grf");

  // The table the update writes: names plus 21 bytes a record, compressed
  // (stored entries' records compress to about a third; counted whole).
  std::uint64_t table_bytes = 0;
  for (std::uint64_t i = 0; i < small.entries; ++i) table_bytes += grf_bench::entry_name(i).size() + 21;

  const std::string name = grf_bench::entry_name(small.entries / 2);
  std::vector<double> small_times;
  std::vector<double> large_times;
  std::vector<double> written;
  std::uint64_t stored = 0;
  for (int r = 0; r < runs; ++r) {
    const auto s = update_once(small_path, name, 1000 + static_cast<std::uint64_t>(r));
    const auto l = update_once(large_path, name, 1000 + static_cast<std::uint64_t>(r));
    small_times.push_back(s.seconds);
    large_times.push_back(l.seconds);
    written.push_back(static_cast<double>(s.bytes));
    stored = s.stored;
  }
  const double cp = grf_bench::median(cp_times);
  const double t_small = grf_bench::median(small_times);
  const double t_large = grf_bench::median(large_times);
  const double bytes = grf_bench::median(written);
  const double bytes_limit = 1.1 * static_cast<double>(stored + table_bytes) + (1 << 20);
  std::printf("archives: %llu entries, %llu MiB and %llu MiB; one changed 64 KiB entry; median of %d runs\n",
              static_cast<unsigned long long>(small.entries), static_cast<unsigned long long>(small.size_mib),
              static_cast<unsigned long long>(large.size_mib), runs);
  std::printf("cp of the smaller archive  %8.3f s\n", cp);
  std::printf("update, smaller archive    %8.3f s  (%.3f x cp)\n", t_small, t_small / cp);
  std::printf("update, larger archive     %8.3f s  (%.2f x the smaller)\n", t_large, t_large / t_small);
  std::printf("bytes written by an update %8.0f    (entry %llu + table at most %llu)\n", bytes,
              static_cast<unsigned long long>(stored), static_cast<unsigned long long>(table_bytes));
  const bool flat = t_large <= 1.2 * t_small;
  const bool quick = t_small <= 0.1 * cp;
  const bool small_writes = bytes <= bytes_limit;
  std::printf("target larger <= 1.2 x smaller: %s\n", flat ? "met" : "MISSED");
  std::printf("target smaller <= 0.1 x cp: %s\n", quick ? "met" : "MISSED");
  std::printf("target bytes written <= 1.1 x (entry + table) + 1 MiB: %s\n", small_writes ? "met" : "MISSED");
  std::filesystem::remove(small_path);
  std::filesystem::remove(large_path);
  return flat && quick && small_writes ? 0 : 1;
}
#else
#include <cstdio>
int main() {
  std::puts("not available on Windows");
  return 0;
}
#endif
