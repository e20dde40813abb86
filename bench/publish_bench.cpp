// zupatch publish of the loose-file check benchmark's client (20,000 files
// of random content, 2 GiB at scale 1) on every core, against the same
// publication made with one thread (--jobs 1), in the same run. The two
// output folders must be identical byte for byte. Target: <= 0.6 x the
// one-thread time on 2 cores.
//
//   publish_bench [--scale S] [--runs N] [--dir DIR] [--keep]
//   ZU_BENCH_SCALE=0.05 for a quick run
#include <cinttypes>

#include "client_bench.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_files = 20000;
constexpr std::uint64_t full_bytes = std::uint64_t{2} << 30;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `dir` with its content, by relative path.
std::vector<std::pair<std::string, std::string>> folder_contents(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out.emplace_back(e.path().lexically_relative(dir).string(), read_all(e.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

int run(const Options& o) {
  Scratch scratch(o, "publish");
  const auto root = scratch.path();
  const std::uint64_t count = scaled(full_files, o.scale);
  const auto files = write_loose_client(root / "client", count, scaled(full_bytes, o.scale));
  std::uint64_t total = 0;
  for (const auto& f : files) total += f.size;
  {
    std::ofstream(root / "release.json") << R"({"client_version": 1, "base_url": "https://example.invalid/patch/",)"
                                         << R"( "default_grf": "data.grf", "published_at": "2026-12-13T00:00:00Z"})";
  }
  const std::string tool = ZUPATCH_EXE;
  run_checked({tool, "keygen", "--out", (root / "k.key").string()}, true);

  const auto publish = [&](const std::string& out, const std::string& jobs) {
    std::filesystem::remove_all(root / out);
    std::vector<std::string> args = {tool,
                                     "publish",
                                     (root / "client").string(),
                                     "--release",
                                     (root / "release.json").string(),
                                     "--key",
                                     (root / "k.key").string(),
                                     "--out",
                                     (root / out).string()};
    if (!jobs.empty()) args.insert(args.end(), {"--jobs", jobs});
    return run_checked(args, true).seconds;
  };

  // Warm-up: the client is read once, so both read it from the page cache.
  publish("all", "");
  double all = 1e9;
  double one = 1e9;
  for (int r = 0; r < o.runs; ++r) {
    one = std::min(one, publish("one", "1"));
    all = std::min(all, publish("all", ""));
  }
  const bool same = folder_contents(root / "one") == folder_contents(root / "all");

  std::printf("zupatch publish: %" PRIu64 " loose files, %.1f MiB, best of %d\n", count, mib(total), o.runs);
  std::printf("  every core: %.3f s (%.0f MiB/s)\n", all, mib(total) / all);
  std::printf("  --jobs 1: %.3f s (%.0f MiB/s)\n", one, mib(total) / one);
  std::printf("  output folders identical byte for byte: %s\n", same ? "yes" : "NO");
  return verdict(all, one, 0.6) && same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("publish_bench", argc, argv, run); }
