// The launcher's start on a client with one changed file: its check, then
// the update it starts with the check's plan (UpdateInputs.prior_check),
// against one check alone, in the same run. The update re-hashes only files
// whose size or modification time changed since the check, so the pair
// hashes little more than the check. Target: the bytes hashed (read) by the
// check and the update <= 1.1 x those of the check. The times are printed
// too, with the update planning for itself (hashing the client a second
// time) for scale; at small sizes the update's fixed costs (a TLS
// connection, the state written and flushed) weigh on the times.
//
// The client is the loose-file client of check_loose_bench; the changed
// file (one byte flipped, same size) is delivered as a raw file.
//
//   check_update_bench [--scale S] [--runs N] [--dir DIR] [--keep]
//   full size (scale 1): 20,000 files, 2 GiB; ZU_BENCH_SCALE=0.05 for a quick run
#include <fstream>
#include <iterator>
#include <memory>

#include "client_bench.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_files = 20000;
constexpr std::uint64_t full_bytes = std::uint64_t{2} << 30;

// The bytes this process has read through read() and pread() so far
// (/proc/self/io "rchar", every thread). The client's files are smaller than
// the size hashing maps, so they are read: the figure counts the bytes hashed
// (with a little besides: the manifest, the state, the downloaded file).
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  throw Failure("no /proc/self/io");
}

struct QuietSink : zu::ProgressSink {
  void log(std::string_view) override {}
  void stage(std::uint64_t, std::uint64_t, std::string_view) override {}
  void entry(std::uint64_t, std::uint64_t, std::optional<std::string_view>) override {}
  bool bytes(std::uint64_t, std::optional<std::uint64_t>) override { return true; }
};

int run(const Options& o) {
  Scratch scratch(o, "check-update");
  zu::test::HttpsServer server;
  const auto game = scratch.path() / "game";
  const std::uint64_t count = scaled(full_files, o.scale);

  zu::Manifest manifest = base_manifest(server);
  manifest.files = write_loose_client(game, count, scaled(full_bytes, o.scale));
  std::uint64_t total = 0;
  for (const auto& f : manifest.files) total += f.size;
  auto& changed = manifest.files[count / 2];
  changed.delivery = zu::DeliveryKind::raw;
  changed.raw = "raw/" + changed.path;
  changed.bundle.reset();
  {
    std::ifstream in(game / changed.path, std::ios::binary);
    server.serve("/patch/" + *changed.raw, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  const auto inputs = inputs_for(game, publish_manifest(server, manifest), server.ca_file().string());
  record_state(inputs, manifest);

  QuietSink sink;
  const auto check = [&] {
    auto outcome = must(zu::check_client(inputs), "check_client");
    if (outcome.pending_count != 1) throw Failure("the check did not find exactly the changed file");
    return std::make_shared<const zu::CheckOutcome>(std::move(outcome));
  };
  const auto update = [&](std::shared_ptr<const zu::CheckOutcome> prior) {
    auto with = inputs;
    with.prior_check = std::move(prior);
    must(zu::run_update(with, sink), "run_update");
  };

  flip_byte(game / changed.path, changed.size / 2);
  (void)check();  // warm-up: the page cache holds the client
  double alone = 1e9;
  double pair = 1e9;
  for (int r = 0; r < o.runs; ++r) {
    alone = std::min(alone, zu::bench::seconds_of([&] { (void)check(); }));
    pair = std::min(pair, zu::bench::seconds_of([&] { update(check()); }));  // delivers the file
    flip_byte(game / changed.path, changed.size / 2);
  }
  // The update alone, from the plan and planning for itself, in seconds and
  // in bytes read.
  const std::uint64_t before_check = bytes_read();
  auto prior = check();
  const std::uint64_t check_read = bytes_read() - before_check;
  std::uint64_t mark = bytes_read();
  const double update_from_plan = zu::bench::seconds_of([&] { update(prior); });
  const std::uint64_t from_plan_read = bytes_read() - mark;
  flip_byte(game / changed.path, changed.size / 2);
  prior = check();
  mark = bytes_read();
  const double update_planning = zu::bench::seconds_of([&] { update(nullptr); });
  const std::uint64_t planning_read = bytes_read() - mark;
  const double planning_again = alone + update_planning;

  std::printf("launcher start, one changed file: %" PRIu64 " loose files, %.1f MiB, verify_hashes on, best of %d\n",
              count, mib(total), o.runs);
  std::printf("  check alone: %.3f s\n", alone);
  std::printf("  check + update from its plan: %.3f s\n", pair);
  std::printf("  check + update planning again (before): %.3f s\n", planning_again);
  std::printf("  the update alone: %.3f s from the check's plan, %.3f s planning for itself\n", update_from_plan,
              update_planning);
  std::printf("  bytes read: the check %.1f MiB; the update %.1f MiB from its plan, %.1f MiB planning for itself\n",
              mib(check_read), mib(from_plan_read), mib(planning_read));
  std::printf("  check + update over the check, in bytes read (hashed):\n");
  return verdict(static_cast<double>(check_read + from_plan_read), static_cast<double>(check_read), 1.1) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return client_bench::bench_main("check_update_bench", argc, argv, run); }
