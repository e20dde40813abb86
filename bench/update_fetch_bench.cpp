// The update's downloads against a distant, paced server, in one run:
//  (a) 64 bundles from a server that waits 100 ms before each answer and
//      sends each connection at most 20 MiB/s: run_update with up to four
//      transfers at once against one at a time (target <= 0.35 x);
//  (b) a 256 MiB raw file whose connection drops half-way: what the server
//      sends for the next run, which continues the kept bytes (target
//      <= 0.55 x the file's size).
//   update_fetch_bench [--scale S] [--dir DIR] [--keep]
// The scale multiplies the bundle size (1 MiB) and the raw file's size.
#include <chrono>
#include <cstdio>

#include "client_bench.h"
#include "machine.h"
#include "zu/bundle.h"
#include "zu/runner.h"

namespace {

using namespace client_bench;
using namespace std::chrono_literals;

constexpr int bundle_count = 64;
constexpr std::uint64_t full_bundle_file = 1 << 20;
constexpr std::uint64_t full_raw_file = 256ull << 20;

struct QuietSink : zu::ProgressSink {
  void log(std::string_view) override {}
  void stage(std::uint64_t, std::uint64_t, std::string_view) override {}
  void entry(std::uint64_t, std::uint64_t, std::optional<std::string_view>) override {}
  bool bytes(std::uint64_t, std::optional<std::uint64_t>) override { return true; }
};

// 100 ms before the answer, then 80 KiB every 4 ms: 20 MiB/s.
zu::test::Reply distant(std::string body) {
  zu::test::Reply r = zu::test::Reply::ok(std::move(body));
  r.delay = 100ms;
  r.piece_size = (20u << 20) / 250;
  r.pause = 4ms;
  return r;
}

// A fresh game folder, state and work folder for the next update.
void forget(const zu::UpdateInputs& inputs) {
  std::filesystem::remove_all(inputs.game_dir);
  std::filesystem::create_directories(inputs.game_dir);
  std::filesystem::remove(inputs.state_file);
  std::filesystem::remove_all(inputs.work_dir);
}

double timed_update(const zu::UpdateInputs& inputs, std::size_t transfers) {
  QuietSink sink;
  const auto start = std::chrono::steady_clock::now();
  must(zu::run_update(inputs, sink, transfers), "run_update");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void parallel_bundles(const Options& o, const std::filesystem::path& root) {
  zu::test::HttpsServer server;
  zu::Manifest manifest = base_manifest(server);
  const std::uint64_t size = scaled(full_bundle_file, o.scale);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t bundle_bytes = 0;
  for (int i = 0; i < bundle_count; ++i) {
    zu::Bytes content(size);
    fill_random(content.data(), content.size(), state);
    zu::ManifestFile f;
    f.path = "data/file_" + std::to_string(i) + ".bin";
    f.size = content.size();
    f.hash = zu::hash_hex(content);
    f.bundle = "bundles/b" + std::to_string(i) + ".zpk";
    manifest.files.push_back(f);
    zu::BundleSource s;
    s.path = f.path;
    s.kind = zu::BundleEntryKind::loose_file;
    s.content = content;
    zu::BundleWriteOptions options;
    options.zstd_level = 1;
    options.signing_seed = zu::test::test_seed();
    const auto bytes = must(zu::write_bundle(std::span(&s, 1), options), "write bundle");
    bundle_bytes += bytes.size();
    server.script("/patch/" + *f.bundle, std::vector{distant(std::string(bytes.begin(), bytes.end()))});
  }
  const auto inputs = inputs_for(root / "game-a", publish_manifest(server, manifest), server.ca_file().string());
  forget(inputs);
  timed_update(inputs, zu::max_parallel_transfers);  // warm-up
  double parallel = 1e9;
  double one = 1e9;
  for (int run = 0; run < o.runs; ++run) {
    forget(inputs);
    parallel = std::min(parallel, timed_update(inputs, zu::max_parallel_transfers));
    forget(inputs);
    one = std::min(one, timed_update(inputs, 1));
  }
  std::printf(
      "(a) %d bundles, %.1f MiB, 100 ms before each answer, 20 MiB/s per connection: %zu at once %.3f s, "
      "one at a time %.3f s: %.2f x (target <= 0.35)\n",
      bundle_count, mib(bundle_bytes), zu::max_parallel_transfers, parallel, one, parallel / one);
}

void resumed_raw(const Options& o, const std::filesystem::path& root) {
  zu::test::HttpsServer server;
  const std::uint64_t size = scaled(full_raw_file, o.scale);
  zu::Manifest manifest = base_manifest(server);
  zu::ManifestFile f;
  f.path = "data/big.bin";
  f.size = size;
  const std::string content = zu::test::HttpsServer::generated_body(size);
  f.hash = zu::hash_hex(zu::ByteView(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  f.delivery = zu::DeliveryKind::raw;
  f.raw = "raw/big.bin";
  manifest.files.push_back(f);
  const auto inputs = inputs_for(root / "game-b", publish_manifest(server, manifest), server.ca_file().string());
  forget(inputs);

  // The first run: the connection drops half-way, and the server is down
  // for the run's further attempts.
  zu::test::Reply cut;
  cut.generated_size = size / 2;
  cut.announced_length = size;
  cut.piece_size = 256 * 1024;
  cut.headers.emplace_back("ETag", "\"big-1\"");
  server.script("/patch/raw/big.bin", {cut, zu::test::Reply::status_only(503)});
  QuietSink sink;
  if (zu::run_update(inputs, sink).ok()) throw Failure("the first run should have failed");
  const std::uint64_t first = server.body_bytes_sent();

  zu::test::Reply whole;
  whole.generated_size = size;
  whole.piece_size = 256 * 1024;
  whole.ranges = true;
  whole.headers.emplace_back("ETag", "\"big-1\"");
  server.script("/patch/raw/big.bin", {whole});
  const auto start = std::chrono::steady_clock::now();
  must(zu::run_update(inputs, sink), "the second run");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t second = server.body_bytes_sent() - first;
  std::printf(
      "(b) %.0f MiB raw file dropped after %.0f MiB: the next run took %.3f s, the server sent %.1f MiB = "
      "%.3f x the file (target <= 0.55); both runs %.3f x\n",
      mib(size), mib(first), seconds, mib(second), static_cast<double>(second) / static_cast<double>(size),
      static_cast<double>(first + second) / static_cast<double>(size));
}

}  // namespace

int main(int argc, char** argv) {
  return client_bench::bench_main("update_fetch_bench", argc, argv, [](const Options& o) {
    Scratch scratch(o, "update-fetch");
    parallel_bundles(o, scratch.path());
    resumed_raw(o, scratch.path());
    return 0;
  });
}
