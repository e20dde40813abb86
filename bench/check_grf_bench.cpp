// The client check over the items of one GRF archive: check_client with
// verify_hashes on (manifest over loopback HTTPS, state, plan) against one
// read-and-hash of the whole archive by `b3sum --num-threads 1`, in the same
// run. The state records every item with its manifest hash and one entry
// has been changed inside the archive, so the check must read and hash
// every entry to find it. Entries are stored (random content does not
// compress); with --compressed their bytes take 16 values and they are
// stored compressed, as in most real archives, so inflating is most of the
// work (an update with nothing to do runs the same check). Both sides read from a warm page cache: a warm-up pass of
// each, then the best of alternating runs. Target: <= 0.7 x b3sum on 2 cores (the items are hashed on every core).
//
//   check_grf_bench [--scale S] [--runs N] [--dir DIR] [--keep] [--compressed]
//   full size (scale 1): 20,000 items in a 1 GiB archive; ZU_BENCH_SCALE=0.05 for a quick run
#include <cinttypes>

#include "client_bench.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_entries = 20000;
constexpr std::uint64_t full_bytes = std::uint64_t{1} << 30;

int run(const Options& o) {
  Scratch scratch(o, "check-grf");
  zu::test::HttpsServer server;
  const auto game = scratch.path() / "game";
  const auto archive = game / "data.grf";
  const std::uint64_t count = scaled(full_entries, o.scale);

  zu::Manifest manifest = base_manifest(server);
  manifest.files = build_archive(archive, count, scaled(full_bytes, o.scale), "data.grf", o.compressed);
  const auto inputs = inputs_for(game, publish_manifest(server, manifest), server.ca_file().string());
  record_state(inputs, manifest);
  const auto& changed = manifest.files[count / 2];
  {
    const auto index = must(zu::open_archive(archive), "open archive");
    const auto* entry = zu::find_entry(index, changed.path);
    if (entry == nullptr) throw Failure("entry missing from the new archive");
    flip_byte(archive, entry->offset + entry->compressed_size / 2);
  }

  const std::vector<std::string> peer = {"b3sum", "--num-threads", "1", archive.string()};
  const auto check = [&] {
    const auto outcome = must(zu::check_client(inputs), "check_client");
    if (outcome.pending_count != 1 || outcome.pending.front().path != changed.path) {
      throw Failure("the check did not find exactly the changed entry (" + std::to_string(outcome.pending_count) +
                    " pending)");
    }
  };

  // Warm-up: both read the whole archive once, so the page cache is the same.
  run_checked(peer);
  check();
  double ours = 1e9;
  double theirs = 1e9;
  for (int r = 0; r < o.runs; ++r) {
    theirs = std::min(theirs, run_checked(peer).seconds);
    ours = std::min(ours, zu::bench::seconds_of(check));
  }
  const auto state = must(zu::load_state(inputs.state_file), "load state");
  const double plan = zu::bench::seconds_of([&] { (void)zu::plan_updates(inputs, manifest.files, state).ok(); });

  const auto size = std::filesystem::file_size(archive);
  std::printf("client check, GRF items: %" PRIu64 " %s entries in one %.1f MiB archive, verify_hashes on, best of %d\n",
              count, o.compressed ? "compressed" : "stored", mib(size), o.runs);
  std::printf("  check_client: %.3f s (%.0f MiB/s; plan_updates alone %.3f s)\n", ours, mib(size) / ours, plan);
  std::printf("  b3sum --num-threads 1 of the archive: %.3f s (%.0f MiB/s)\n", theirs, mib(size) / theirs);
  return verdict(ours, theirs, 0.7) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("check_grf_bench", argc, argv, run); }
