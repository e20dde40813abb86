// The client check over loose files: check_client with verify_hashes on
// (manifest over loopback HTTPS, state, plan) against
// `b3sum --num-threads 1` over the same files, in the same run. The state
// records every file with its manifest hash and one file has been changed
// in place (same size), so the check must hash every file to find it.
// Both sides read from a warm page cache: a warm-up pass of each, then the
// best of alternating runs. Target: <= 0.7 x b3sum on 2 cores (the files are hashed on every core). For scale, the
// least any check can do is timed too: open, read and hash each file in this process with one reused buffer (b3sum maps
// and unmaps every file, which costs much more per file than reading it on some virtual machines).
//
//   check_loose_bench [--scale S] [--runs N] [--dir DIR] [--keep]
//   full size (scale 1): 20,000 files, 2 GiB; ZU_BENCH_SCALE=0.05 for a quick run
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>

#include "client_bench.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_files = 20000;
constexpr std::uint64_t full_bytes = std::uint64_t{2} << 30;

// Opens, reads and hashes each file with one reused buffer.
void read_and_hash(const std::filesystem::path& game, const std::vector<zu::ManifestFile>& files) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  for (const auto& f : files) {
    const int fd = ::open((game / f.path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure("cannot open " + f.path);
    zu::Blake3Hasher hasher;
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
      hasher.update({buffer.data(), static_cast<std::size_t>(n)});
    ::close(fd);
    if (n < 0) throw Failure("cannot read " + f.path);
    (void)hasher.finalize();
  }
}

int run(const Options& o) {
  Scratch scratch(o, "check-loose");
  zu::test::HttpsServer server;
  const auto game = scratch.path() / "game";
  const std::uint64_t count = scaled(full_files, o.scale);

  zu::Manifest manifest = base_manifest(server);
  manifest.files = write_loose_client(game, count, scaled(full_bytes, o.scale));
  std::uint64_t total = 0;
  for (const auto& f : manifest.files) total += f.size;
  const auto inputs = inputs_for(game, publish_manifest(server, manifest), server.ca_file().string());
  record_state(inputs, manifest);
  const auto& changed = manifest.files[count / 2];
  flip_byte(game / changed.path, changed.size / 2);

  std::vector<std::string> peer = {"b3sum", "--num-threads", "1"};
  for (const auto& f : manifest.files) peer.push_back(f.path);
  const auto check = [&] {
    const auto outcome = must(zu::check_client(inputs), "check_client");
    if (outcome.pending_count != 1 || outcome.pending.front().path != changed.path) {
      throw Failure("the check did not find exactly the changed file (" + std::to_string(outcome.pending_count) +
                    " pending)");
    }
  };

  // Warm-up: both read every file once, so the page cache is the same.
  run_checked(peer, false, game);
  check();
  double ours = 1e9;
  double theirs = 1e9;
  double floor = 1e9;
  for (int r = 0; r < o.runs; ++r) {
    theirs = std::min(theirs, run_checked(peer, false, game).seconds);
    ours = std::min(ours, zu::bench::seconds_of(check));
    floor = std::min(floor, zu::bench::seconds_of([&] { read_and_hash(game, manifest.files); }));
  }
  // How much of the check is the plan (metadata, opening and hashing files).
  const auto state = must(zu::load_state(inputs.state_file), "load state");
  const double plan = zu::bench::seconds_of([&] { (void)zu::plan_updates(inputs, manifest.files, state).ok(); });

  std::printf("client check, loose files: %" PRIu64 " files, %.1f MiB, verify_hashes on, best of %d\n", count,
              mib(total), o.runs);
  std::printf("  check_client: %.3f s (%.0f MiB/s; plan_updates alone %.3f s)\n", ours, mib(total) / ours, plan);
  std::printf("  b3sum --num-threads 1: %.3f s (%.0f MiB/s)\n", theirs, mib(total) / theirs);
  std::printf("  read + BLAKE3 of each file in this process: %.3f s (%.0f MiB/s; the check takes %.2f x this)\n", floor,
              mib(total) / floor, ours / floor);
  return verdict(ours, theirs, 0.7) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("check_loose_bench", argc, argv, run); }
