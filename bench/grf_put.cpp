// put_entry of one 1 MiB entry into a large archive, in place and atomic,
// against cp of the same archive. Targets: time <= 1.5 x cp, peak memory
// <= 64 MiB + the table.
//
//   grf_put [--size-mib 64] [--entries 1250] [--runs 3] [--dir DIR] [--keep]
//   full size: --size-mib 1024 --entries 20000
#ifndef _WIN32
#include <chrono>
#include <cstring>

#include "grf_bench.h"
#include "machine.h"

namespace {

constexpr std::size_t new_entry_size = 1 << 20;

// Child mode: one put, timed from inside so process start is not counted.
int run_child(const char* path, const char* name, bool atomic) {
  zu::Bytes content(new_entry_size);
  std::uint64_t state = 12345;
  grf_bench::fill_random(content, state);
  const auto start = std::chrono::steady_clock::now();
  auto status = zu::put_entry(path, name, content, atomic);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!status.ok()) {
    std::fprintf(stderr, "put_entry: %s\n", status.error().render().c_str());
    return 1;
  }
  std::printf("%.6f %ld\n", seconds, grf_bench::own_peak_kib());
  return 0;
}

struct Case {
  const char* label;
  const char* name;
  bool atomic;
};

}  // namespace

int main(int argc, char** argv) {
  // The child prints only its figures: the parent reads them from its output.
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], argv[3], argv[4][0] == '1');
  zu::bench::print_machine();
  const auto o = grf_bench::parse_options(argc, argv);
  std::filesystem::create_directories(o.dir);
  const auto archive = o.dir / "put.grf";
  const auto work = o.dir / "work.grf";
  const auto copy = o.dir / "copy.grf";
  grf_bench::build_archive(archive, o);
  const auto archive_size = std::filesystem::file_size(archive);

  // The table the reader holds: names plus 21 bytes a record.
  std::uint64_t table_bytes = 0;
  for (std::uint64_t i = 0; i < o.entries; ++i) table_bytes += grf_bench::entry_name(i).size() + 21;

  std::vector<double> cp_times;
  for (int r = 0; r < o.runs; ++r) {
    std::filesystem::remove(copy);
    grf_bench::settle();
    cp_times.push_back(grf_bench::run_process({"cp", archive.string(), copy.string()}).seconds);
  }
  // The atomic mode replaces the archive by a rename; on some file systems
  // (ext4's replace-by-rename heuristic) that starts writing the new file
  // out at once. cp followed by mv over the archive does the same.
  std::vector<double> cp_mv_times;
  for (int r = 0; r < o.runs; ++r) {
    std::filesystem::remove(copy);
    grf_bench::run_process({"cp", archive.string(), work.string()});
    grf_bench::settle();
    const auto start = std::chrono::steady_clock::now();
    grf_bench::run_process({"cp", archive.string(), copy.string()});
    grf_bench::run_process({"mv", copy.string(), work.string()});
    cp_mv_times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double cp = grf_bench::median(cp_times);
  const double cp_mv = grf_bench::median(cp_mv_times);

  std::printf("archive: %.0f MiB, %llu entries; new entry 1 MiB; table about %.1f MiB; median of %d runs\n",
              static_cast<double>(archive_size) / (1 << 20), static_cast<unsigned long long>(o.entries),
              static_cast<double>(table_bytes) / (1 << 20), o.runs);
  std::printf("%-40s %9.3f s\n", "cp of the archive", cp);
  std::printf("%-40s %9.3f s\n", "cp + mv over the archive", cp_mv);

  const Case cases[] = {
      {"in place, new entry sorting first", "0/new.bmp", false},
      {"in place, new entry in the middle", "data/texture/group_050/new.bmp", false},
      {"in place, replacing an entry", "data/texture/group_000/entry_00000.bmp", false},
      {"atomic, new entry sorting first", "0/new.bmp", true},
  };
  bool met = true;
  for (const auto& c : cases) {
    std::vector<double> times;
    long peak_kib = 0;
    for (int r = 0; r < o.runs; ++r) {
      std::filesystem::remove(work);
      grf_bench::run_process({"cp", archive.string(), work.string()});
      grf_bench::settle();
      const auto run =
          grf_bench::run_process({"/proc/self/exe", "--child", work.string(), c.name, c.atomic ? "1" : "0"}, true);
      const auto space = run.out.find(' ');
      times.push_back(std::stod(run.out.substr(0, space)));
      peak_kib = std::max(peak_kib, std::stol(run.out.substr(space + 1)));
    }
    const double t = grf_bench::median(times);
    const double peak_mib = static_cast<double>(peak_kib) / 1024;
    const double limit_mib = 64 + static_cast<double>(table_bytes) / (1 << 20);
    const bool time_ok = t <= 1.5 * cp;
    const bool memory_ok = peak_mib <= limit_mib;
    met = met && time_ok && memory_ok;
    std::printf("%-40s %9.3f s  ratio %.2f x cp (target <= 1.5%s)", c.label, t, t / cp, time_ok ? "" : ", MISSED");
    if (c.atomic) std::printf(", %.2f x cp + mv", t / cp_mv);
    std::printf("  peak %.1f MiB (limit %.1f%s)\n", peak_mib, limit_mib, memory_ok ? "" : ", MISSED");
  }
  std::filesystem::remove(work);
  if (!o.keep) std::filesystem::remove(archive);
  return met ? 0 : 1;
}

#else
#include <cstdio>

// The benchmark measures POSIX peer tools (cp, cat) and processes.
int main() {
  std::puts("not available on Windows");
  return 0;
}
#endif
