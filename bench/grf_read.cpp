// open_archive + read_entry of one entry against cat of the whole archive
// to /dev/null. Target: ratio <= 0.1 (only the table and one entry are read).
//
//   grf_read [--size-mib 64] [--entries 1250] [--runs 3] [--dir DIR] [--keep]
//   full size: --size-mib 1024 --entries 20000
#ifndef _WIN32
#include <chrono>

#include "grf_bench.h"
#include "machine.h"

int main(int argc, char** argv) {
  zu::bench::print_machine();
  const auto o = grf_bench::parse_options(argc, argv);
  std::filesystem::create_directories(o.dir);
  const auto archive = o.dir / "read.grf";
  grf_bench::build_archive(archive, o);
  grf_bench::settle();

  std::vector<double> cat_times;
  for (int r = 0; r < o.runs; ++r) cat_times.push_back(grf_bench::run_process({"cat", archive.string()}).seconds);
  const double cat = grf_bench::median(cat_times);

  const std::string name = grf_bench::entry_name(o.entries / 2);
  std::vector<double> times;
  std::size_t got = 0;
  for (int r = 0; r < o.runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    auto content = zu::read_entry(archive, name);  // opens the archive itself
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!content.ok()) {
      std::fprintf(stderr, "read_entry: %s\n", content.error().render().c_str());
      return 1;
    }
    got = content->size();
  }
  const double read = grf_bench::median(times);
  std::printf("archive: %.0f MiB, %llu entries; entry of %zu bytes; median of %d runs\n",
              static_cast<double>(std::filesystem::file_size(archive)) / (1 << 20),
              static_cast<unsigned long long>(o.entries), got, o.runs);
  std::printf("%-32s %9.4f s\n", "cat of the archive", cat);
  std::printf("%-32s %9.4f s  ratio %.3f (target <= 0.1%s)\n", "open_archive + read_entry", read, read / cat,
              read / cat <= 0.1 ? "" : ", MISSED");
  if (!o.keep) std::filesystem::remove(archive);
  return read / cat <= 0.1 ? 0 : 1;
}

#else
#include <cstdio>

// The benchmark measures POSIX peer tools (cp, cat) and processes.
int main() {
  std::puts("not available on Windows");
  return 0;
}
#endif
