// Shared pieces of the client check and update benchmarks: options with a
// size scale, a scratch folder removed afterwards, a client published over
// loopback HTTPS with a signed manifest, the inputs the engine runs with,
// a synthetic GRF archive, the verdict line, and main.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "grf_bench.h"
#include "machine.h"
#include "support/https_server.h"
#include "support/test_manifest.h"
#include "zu/build_config.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/manifest.h"
#include "zu/runner.h"
#include "zu/state.h"

namespace client_bench {

struct Options {
  double scale = 1;  // counts and sizes are the full ones times this
  int runs = 3;
  std::filesystem::path dir;  // the scratch folder is made below it
  bool keep = false;          // leave the scratch folder behind for a look
  bool compressed = false;    // GRF benchmarks: compressible entries, stored compressed
};

// --scale S (default ZU_BENCH_SCALE, else 1), --runs N, --dir DIR (default
// TMPDIR), --keep, --compressed.
inline Options parse_options(int argc, char** argv) {
  Options o;
  if (const char* env = std::getenv("ZU_BENCH_SCALE")) o.scale = std::strtod(env, nullptr);
  o.dir = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--keep" || key == "--compressed") {
      (key == "--keep" ? o.keep : o.compressed) = true;
      continue;
    }
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (value != nullptr && key == "--scale")
      o.scale = std::strtod(value, nullptr);
    else if (value != nullptr && key == "--runs")
      o.runs = std::max(1, std::atoi(value));
    else if (value != nullptr && key == "--dir")
      o.dir = value;
    else {
      std::fprintf(stderr, "usage: %s [--scale S] [--runs N] [--dir DIR] [--keep] [--compressed]\n", argv[0]);
      std::exit(2);
    }
  }
  if (!(o.scale > 0)) {
    std::fprintf(stderr, "the scale must be a positive number\n");
    std::exit(2);
  }
  return o;
}

inline std::uint64_t scaled(std::uint64_t full, double scale) {
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(static_cast<double>(full) * scale)));
}

inline double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// A failure of the set-up, of the engine or of a result check. main reports
// it once the scratch folder is gone.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void must(const zu::Status& status, const std::string& what) {
  if (!status.ok()) throw Failure(what + ": " + status.error().render());
}

template <typename T>
T must(zu::Result<T> result, const std::string& what) {
  if (!result.ok()) throw Failure(what + ": " + result.error().render());
  return std::move(result).value();
}

// Runs a peer tool or a child process (see grf_bench::spawn_process). A
// failure is thrown, so that the scratch folder is still removed.
inline grf_bench::ProcessRun run_checked(const std::vector<std::string>& args, bool capture = false,
                                         const std::filesystem::path& cwd = {}) {
  auto run = grf_bench::spawn_process(args, capture, cwd);
  if (!run.succeeded()) throw Failure(args.front() + (run.started ? " failed" : " cannot start"));
  return run;
}

// DIR/zu-<name>-<pid>, removed with everything in it at the end. It holds
// the game folder ("game") and the engine's data and work folders ("data",
// "tmp"; see inputs_for).
class Scratch {
 public:
  Scratch(const Options& o, const std::string& name)
      : path_(o.dir / ("zu-" + name + "-" + std::to_string(::getpid()))), keep_(o.keep) {
    std::filesystem::create_directories(path_ / "data");
    std::filesystem::create_directories(path_ / "tmp");
  }
  ~Scratch() {
    if (keep_) {
      std::printf("kept %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool keep_;
};

// What a check or an update of `game` (a scratch folder's "game") reads: the
// scratch folder's "data" and "tmp" as data and work folders, the shipped
// default archive and archive writes, the manifest at `manifest_url`, the
// test signing key, the loopback server's authority, and verify_hashes on
// (the shipped setting).
inline zu::UpdateInputs inputs_for(const std::filesystem::path& game, const std::string& manifest_url,
                                   const std::string& ca_file) {
  const auto shipped = zu::shipped_engine_config();
  zu::UpdateInputs inputs;
  inputs.game_dir = game;
  inputs.state_file = zu::state_path(game.parent_path() / "data");
  inputs.manifest_urls = {manifest_url};
  inputs.public_key_hex = zu::to_hex(zu::test::test_key());
  inputs.extra_ca_file = ca_file;
  inputs.default_grf = shipped.default_grf;
  inputs.verify_hashes = true;
  inputs.work_dir = game.parent_path() / "tmp";
  inputs.atomic_grf_writes = shipped.atomic_grf_writes;
  return inputs;
}

inline zu::Manifest base_manifest(const zu::test::HttpsServer& server) {
  zu::Manifest m;
  m.client_version = 7;
  m.published_at = "2026-12-13";
  m.base_url = server.url("/patch/");
  m.default_grf = "data.grf";
  return m;
}

// Signs the manifest with the test key, serves it and returns its URL.
inline std::string publish_manifest(zu::test::HttpsServer& server, const zu::Manifest& manifest) {
  server.serve("/manifest.json", zu::test::signed_text(manifest));
  return server.url("/manifest.json");
}

// A state that records every manifest file with its manifest hash, as a
// finished update leaves it: with verify_hashes on the check must hash the
// files all the same.
inline void record_state(const zu::CheckInputs& inputs, const zu::Manifest& manifest) {
  zu::LocalState state;
  state.last_client_version = manifest.client_version;
  for (const auto& f : manifest.files) state.file_hashes.emplace(zu::state_key(f.path), f.hash);
  must(zu::save_state(state, inputs.state_file), "save state");
}

// Incompressible bytes, quickly.
inline void fill_random(std::uint8_t* out, std::size_t n, std::uint64_t& state) {
  for (std::size_t i = 0; i < n; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(out + i, &state, std::min<std::size_t>(8, n - i));
  }
}

// Sizes spread evenly from half to one and a half times `mean`.
inline std::uint64_t spread_size(std::uint64_t mean, std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return mean / 2 + (state >> 33) % (mean + 1);
}

// Flips one byte in the middle of a file region: same size, other content.
inline void flip_byte(const std::filesystem::path& path, std::uint64_t offset) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekg(static_cast<std::streamoff>(offset));
  const int c = f.get();
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(static_cast<char>(c ^ 0x5A));
  if (!f) throw Failure("cannot change " + path.string());
}

// An archive of `entries` entries of random content (stored, or compressed
// at level 6 when `compressible`: then the bytes take 16 values), `total` bytes of
// content in all, named as grf_bench::entry_name; returns a manifest item
// for each entry (target grf, in `grf_name`, delivered by a bundle). The
// items are made once the contents are freed, so that the contents leave no
// holes between live allocations in this process's heap, which would slow
// down every later allocation here and distort the timings.
inline std::vector<zu::ManifestFile> build_archive(const std::filesystem::path& path, std::uint64_t entries,
                                                   std::uint64_t total, const std::string& grf_name,
                                                   bool compressible = false) {
  const std::uint64_t mean = std::max<std::uint64_t>(1, total / entries);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::vector<std::uint64_t> sizes(entries);
  std::vector<zu::Digest> digests(entries);
  {
    zu::GrfArchive archive;
    for (std::uint64_t i = 0; i < entries; ++i) {
      sizes[i] = spread_size(mean, state);
      zu::GrfEntry e;
      e.name = grf_bench::entry_name(i);
      e.data = zu::Bytes(sizes[i]);
      fill_random(e.data->data(), sizes[i], state);
      // Compressible content: random bytes drawn from 16 values (about half the size).
      if (compressible) {
        for (auto& b : *e.data) b &= 0x0F;
      }
      digests[i] = zu::blake3(*e.data);
      if (compressible) {
        e = must(zu::make_entry(e.name, *e.data), "compress entry");
      } else {
        e.compressed_size = e.real_size = static_cast<std::uint32_t>(sizes[i]);
        e.flags = zu::grf_flag_file;
      }
      e.aligned_size = static_cast<std::uint32_t>((e.compressed_size + 1023) / 1024 * 1024);
      archive.entries.emplace(e.name, std::move(e));
    }
    must(zu::write_archive(archive, path), "write " + path.string());
  }
  std::vector<zu::ManifestFile> files(entries);
  for (std::uint64_t i = 0; i < entries; ++i) {
    files[i].path = grf_bench::entry_name(i);
    files[i].size = sizes[i];
    files[i].hash = zu::to_hex(digests[i]);
    files[i].target = zu::FileTarget::grf;
    files[i].target_grf = grf_name;
    files[i].bundle = "client.zupatch";
  }
  return files;
}

inline std::string loose_name(std::uint64_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "data/group_%03" PRIu64 "/file_%05" PRIu64 ".bin", i % 100, i);
  return name;
}

// The loose-file client of the check and publish benchmarks: `count` files
// of random content, `total` bytes in all, in 100 folders. Writes the files
// and returns their manifest items.
inline std::vector<zu::ManifestFile> write_loose_client(const std::filesystem::path& game, std::uint64_t count,
                                                        std::uint64_t total) {
  const std::uint64_t mean = std::max<std::uint64_t>(1, total / count);
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  zu::Bytes content;
  std::vector<zu::ManifestFile> files;
  for (std::uint64_t i = 0; i < count; ++i) {
    zu::ManifestFile f;
    f.path = loose_name(i);
    f.size = spread_size(mean, state);
    content.resize(f.size);
    fill_random(content.data(), content.size(), state);
    const auto path = game / f.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    f.hash = zu::hash_hex(content);
    f.bundle = "client.zupatch";
    files.push_back(std::move(f));
  }
  return files;
}

// Prints the verdict and answers whether the target was met.
inline bool verdict(double ours, double peer, double target) {
  const double ratio = ours / peer;
  const bool pass = ratio <= target;
  std::printf("  ratio %.2f (target <= %.2f): %s\n", ratio, target, pass ? "PASS" : "MISS");
  return pass;
}

// A benchmark's main: the machine line, the options, then run; an exception
// ends it with its message and exit status 2.
inline int bench_main(const char* name, int argc, char** argv, int (*run)(const Options&)) {
  zu::bench::print_machine();
  const auto options = parse_options(argc, argv);
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 2;
  }
}

}  // namespace client_bench
