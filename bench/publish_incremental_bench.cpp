// An incremental release: a client of 3,073 files (190 MiB at scale 1, one
// GRF folder) is published with "incremental" on, then 12 scattered files
// change and it is published again into the same folder. Peer: `zstd -19`
// of the changed files, in the same run. Target: a player on the previous
// release downloads <= 1.2 x that.
//
//   publish_incremental_bench [--scale S] [--dir DIR] [--keep]
//   ZU_BENCH_SCALE=0.05 for a quick run
#include <cinttypes>

#include "client_bench.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_files = 3073;
constexpr std::uint64_t full_bytes = std::uint64_t{190} << 20;
constexpr std::uint64_t changed_files = 12;

std::string file_name(std::uint64_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "grf/data/dir_%02" PRIu64 "/entry_%05" PRIu64 ".bin", i % 40, i);
  return name;
}

// Content that compresses about as game data does: random bytes drawn from
// 16 values.
void write_content(const std::filesystem::path& path, std::uint64_t size, std::uint64_t& state) {
  zu::Bytes content(size);
  fill_random(content.data(), content.size(), state);
  for (auto& b : content) b &= 0x0F;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// The number after `prefix` in the tool's output.
std::uint64_t number_after(const std::string& text, const std::string& prefix) {
  const auto at = text.find(prefix);
  if (at == std::string::npos) throw Failure("no \"" + prefix + "\" in the output:\n" + text);
  return std::strtoull(text.c_str() + at + prefix.size(), nullptr, 10);
}

int run(const Options& o) {
  Scratch scratch(o, "publish-incremental");
  const auto root = scratch.path();
  const std::uint64_t count = scaled(full_files, o.scale);
  const std::uint64_t mean = std::max<std::uint64_t>(1, scaled(full_bytes, o.scale) / count);
  std::uint64_t state = 0x6A09E667F3BCC909ull;
  std::vector<std::uint64_t> sizes(count);
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    sizes[i] = spread_size(mean, state);
    total += sizes[i];
    write_content(root / "client" / file_name(i), sizes[i], state);
  }
  const std::string tool = ZUPATCH_EXE;
  run_checked({tool, "keygen", "--out", (root / "k.key").string()}, true);
  const auto publish = [&](int version) {
    std::ofstream(root / "release.json") << R"({"client_version": )" << version
                                         << R"(, "base_url": "https://example.invalid/patch/",)"
                                         << R"( "default_grf": "data.grf", "incremental": true,)"
                                         << R"( "grf": [{"from": "grf", "archive": "data.grf"}]})";
    return run_checked({tool, "publish", (root / "client").string(), "--release", (root / "release.json").string(),
                        "--key", (root / "k.key").string(), "--out", (root / "site").string()},
                       true);
  };
  publish(1);

  // 12 files spread over the client get new content of the same size; the
  // peer compresses each with zstd -19.
  const std::uint64_t changes = std::min(changed_files, count);
  std::uint64_t changed_bytes = 0;
  std::uint64_t peer = 0;
  for (std::uint64_t k = 0; k < changes; ++k) {
    const std::uint64_t i = (k * count + count / 2) / changes;
    const auto file = root / "client" / file_name(i);
    write_content(file, sizes[i], state);
    changed_bytes += sizes[i];
    const auto packed = root / ("changed_" + std::to_string(k) + ".zst");
    run_checked({"zstd", "-19", "-q", "-f", "-o", packed.string(), file.string()});
    peer += std::filesystem::file_size(packed);
  }
  const auto second = publish(2);
  const std::uint64_t ours = number_after(second.out, "a player on client 1 downloads ");
  const std::uint64_t fresh = number_after(second.out, "a fresh install downloads ");

  std::printf("zupatch publish, incremental: %" PRIu64 " files, %.1f MiB; %" PRIu64 " changed (%.2f MiB)\n", count,
              mib(total), changes, mib(changed_bytes));
  std::printf("  a player on the previous release downloads %" PRIu64 " bytes (%.2f MiB)\n", ours, mib(ours));
  std::printf("  zstd -19 of the changed files: %" PRIu64 " bytes (%.2f MiB)\n", peer, mib(peer));
  std::printf("  a fresh install downloads %" PRIu64 " bytes (%.1f MiB)\n", fresh, mib(fresh));
  return verdict(static_cast<double>(ours), static_cast<double>(peer), 1.2) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("publish_incremental_bench", argc, argv, run); }
