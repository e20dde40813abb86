// An update delivering GRF entries in signed bundles into a large archive:
// run_update (lock, manifest over loopback HTTPS, plan with verify_hashes
// on, disk check, downloads, bundle checks, one archive update, state)
// against one cp of the archive, in the same run, with the same entries cut
// into 1, 4 and 16 bundles, and against the same update (4 bundles) into an
// archive holding nothing else. Half of the delivered entries replace
// entries of the archive, half are new; every bundle's names spread over the
// whole archive. The update changes the archive copy-on-write, so what the
// archive already holds should add little. The new contents are random
// bytes; the archive format has every new entry tried at zlib level 6, the
// slowest step on such content, so the time of that step alone is printed
// for scale. The update runs in a child process so that its peak memory is
// its own. Targets: 4 bundles <= 1.5 x one cp; the slowest bundle count <=
// 1.3 x the fastest; 4 bundles <= 1.3 x the same into an archive holding
// nothing else; peak memory <= 256 MiB + the largest bundle at every bundle
// count.
//
//   update_grf_bench [--scale S] [--runs N] [--dir DIR] [--keep]
//   full size (scale 1): 2,000 entries in 1, 4, 16 bundles into a 1 GiB archive of
//   20,000 entries; ZU_BENCH_SCALE=0.05 for a quick run; ZU_BENCH_TRACE=1
//   prints the update's timeline
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <map>

#include "client_bench.h"
#include "machine.h"
#include "zu/bundle.h"
#include "zu/runner.h"

namespace {

using namespace client_bench;

constexpr std::uint64_t full_archive_entries = 20000;
constexpr std::uint64_t full_archive_bytes = std::uint64_t{1} << 30;
constexpr std::uint64_t full_delivered = 2000;
constexpr std::uint64_t bundle_counts[] = {1, 4, 16};
constexpr std::uint64_t main_bundle_count = 4;
constexpr double memory_base_mib = 256;

// Reports nothing, or with ZU_BENCH_TRACE set a timeline on standard error:
// when each download starts and ends, when each bundle's entries start being
// applied.
struct BenchSink : zu::ProgressSink {
  bool trace = std::getenv("ZU_BENCH_TRACE") != nullptr;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  void mark(std::string_view what) const {
    if (!trace) return;
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%8.3f s  %.*s\n", t, static_cast<int>(what.size()), what.data());
  }
  void log(std::string_view text) override { mark(text); }
  void stage(std::uint64_t, std::uint64_t, std::string_view label) override { mark(label); }
  void entry(std::uint64_t index, std::uint64_t, std::optional<std::string_view>) override {
    if (index == 1) mark("applying");
  }
  bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) override {
    if (total && done == *total) mark("downloaded");
    return true;
  }
};

// Child mode: one update, timed from inside so that process start is not
// counted; prints the seconds, the peak resident memory in KiB and the
// processor seconds the update used (all threads, user and system).
int run_child(const char* game, const char* manifest_url, const char* ca_file) {
  const auto inputs = inputs_for(game, manifest_url, ca_file);
  BenchSink sink;
  const auto start = sink.start;
  const double cpu_before = grf_bench::own_cpu_seconds();
  const auto status = zu::run_update(inputs, sink);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!status.ok()) {
    std::fprintf(stderr, "run_update: %s\n", status.error().render().c_str());
    return 1;
  }
  std::printf("%.6f %ld %.6f\n", seconds, grf_bench::own_peak_kib(), grf_bench::own_cpu_seconds() - cpu_before);
  return 0;
}

struct Delivery {
  std::vector<zu::ManifestFile> files;
  std::vector<zu::Bytes> contents;
  std::uint64_t bytes = 0;
};

// The delivered entries: even ones replace archive entries spread over the
// whole archive, odd ones are new names spread over its groups.
Delivery make_delivery(std::uint64_t count, std::uint64_t archive_entries, std::uint64_t mean) {
  Delivery d;
  std::uint64_t state = 0xD1B54A32D192ED03ull;
  const std::uint64_t replaced = (count + 1) / 2;
  for (std::uint64_t i = 0; i < count; ++i) {
    zu::ManifestFile f;
    if (i % 2 == 0) {
      f.path = grf_bench::entry_name(i / 2 * archive_entries / replaced);
    } else {
      char name[64];
      std::snprintf(name, sizeof name, "data/texture/group_%03" PRIu64 "/new_%05" PRIu64 ".bmp", i % 100, i);
      f.path = name;
    }
    zu::Bytes content(spread_size(mean, state));
    fill_random(content.data(), content.size(), state);
    f.size = content.size();
    f.hash = zu::hash_hex(content);
    f.target = zu::FileTarget::grf;
    f.target_grf = "data.grf";
    d.bytes += content.size();
    d.files.push_back(std::move(f));
    d.contents.push_back(std::move(content));
  }
  return d;
}

// Entry i goes into bundle i % count; the names differ per count.
void assign_bundles(Delivery& d, std::uint64_t count) {
  for (std::size_t i = 0; i < d.files.size(); ++i) {
    d.files[i].bundle = "update-" + std::to_string(count) + "-" + std::to_string(i % count + 1) + ".zupatch";
  }
}

// Writes and serves the signed bundles; returns the largest one's size.
std::uint64_t serve_bundles(zu::test::HttpsServer& server, const Delivery& d) {
  std::map<std::string, std::vector<zu::BundleSource>> bundles;
  for (std::size_t i = 0; i < d.files.size(); ++i) {
    zu::BundleSource s;
    s.path = d.files[i].path;
    s.kind = zu::BundleEntryKind::grf_entry;
    s.grf_name = "data.grf";
    s.content = d.contents[i];
    bundles[*d.files[i].bundle].push_back(std::move(s));
  }
  std::uint64_t largest = 0;
  for (const auto& [name, sources] : bundles) {
    zu::BundleWriteOptions options;
    options.zstd_level = 3;
    options.signing_seed = zu::test::test_seed();
    const auto bytes = must(zu::write_bundle(sources, options), "write bundle " + name);
    largest = std::max<std::uint64_t>(largest, bytes.size());
    server.serve("/patch/" + name, std::string(bytes.begin(), bytes.end()));
  }
  return largest;
}

// The archive and the state after the first update: every delivered entry
// in place, the state saved.
void check_result(const std::filesystem::path& archive, const zu::UpdateInputs& inputs, const Delivery& d,
                  std::uint64_t archive_entries) {
  const auto index = must(zu::open_archive(archive), "open the updated archive");
  const std::uint64_t added = d.files.size() / 2;
  if (index.entries.size() != archive_entries + added) throw Failure("the updated archive has a wrong entry count");
  for (std::size_t i : {std::size_t{0}, d.files.size() - 1}) {
    const auto content = must(zu::read_entry(index, d.files[i].path), "read a delivered entry");
    if (content != d.contents[i]) throw Failure("a delivered entry has wrong content");
  }
  const auto state = must(zu::load_state(inputs.state_file), "load state");
  if (state.last_client_version != 7) throw Failure("the state was not saved");
}

struct Measured {
  std::uint64_t bundles = 0;
  std::uint64_t largest = 0;
  double seconds = 0;     // best of the runs
  double cpu = 0;         // processor seconds of that run
  double cp = 0;          // best one cp of the archive in the same runs
  double cp_flushed = 0;  // best cp followed by the copy's flush to the disk
  double peak_mib = 0;
};

int run(const Options& o) {
  Scratch scratch(o, "update-grf");
  zu::test::HttpsServer server;
  const auto game = scratch.path() / "game";
  const auto archive = game / "data.grf";
  const auto pristine = scratch.path() / "pristine.grf";
  const auto copy = scratch.path() / "copy.grf";
  const std::uint64_t archive_entries = scaled(full_archive_entries, o.scale);
  const std::uint64_t archive_bytes = scaled(full_archive_bytes, o.scale);
  std::filesystem::create_directories(game);

  build_archive(pristine, archive_entries, archive_bytes, "data.grf");
  auto delivery = make_delivery(scaled(full_delivered, o.scale), archive_entries,
                                std::max<std::uint64_t>(1, archive_bytes / archive_entries));
  const std::vector<std::string> cp = {"cp", pristine.string(), copy.string()};
  // The update flushes the archive it rewrote before its state names the new
  // content; a cp leaves its copy in the page cache. This one flushes too,
  // for scale.
  const std::vector<std::string> cp_flushed = {
      "sh", "-c", "cp \"$1\" \"$2\" && sync \"$2\"", "sh", pristine.string(), copy.string()};
  run_checked(cp);  // warm-up: the archive is read once

  std::vector<Measured> measured;
  double into_empty = 0;  // best update of the main bundle count into an empty archive
  bool atomic = false;
  for (const std::uint64_t count : bundle_counts) {
    assign_bundles(delivery, count);
    Measured m;
    m.bundles = count;
    m.largest = serve_bundles(server, delivery);
    zu::Manifest manifest = base_manifest(server);
    manifest.files = delivery.files;
    const auto manifest_url = publish_manifest(server, manifest);
    const auto inputs = inputs_for(game, manifest_url, server.ca_file().string());
    atomic = inputs.atomic_grf_writes;
    const std::vector<std::string> update = {"/proc/self/exe", "--child", game.string(), manifest_url,
                                             server.ca_file().string()};
    const auto fresh_client = [&] {
      run_checked({"cp", pristine.string(), archive.string()});
      std::filesystem::remove(inputs.state_file);
      grf_bench::settle();
    };
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> theirs_flushed;
    long peak_kib = 0;
    // Run 0 checks the result and warms the server; the others are timed.
    for (int r = 0; r <= o.runs; ++r) {
      fresh_client();
      const auto child = run_checked(update, true);
      double seconds = 0;
      long kib = 0;
      double cpu = 0;
      if (std::sscanf(child.out.c_str(), "%lf %ld %lf", &seconds, &kib, &cpu) != 3) {
        throw Failure("the update printed no figures: " + child.out);
      }
      if (r == 0) check_result(archive, inputs, delivery, archive_entries);
      peak_kib = std::max(peak_kib, kib);
      if (r == 0) continue;
      if (ours.empty() || seconds < *std::min_element(ours.begin(), ours.end())) m.cpu = cpu;
      ours.push_back(seconds);
      std::filesystem::remove(copy);
      grf_bench::settle();
      theirs.push_back(run_checked(cp).seconds);
      std::filesystem::remove(copy);
      grf_bench::settle();
      theirs_flushed.push_back(run_checked(cp_flushed).seconds);
    }
    if (count == main_bundle_count) {
      // The same update into an archive that holds nothing else.
      const auto empty = scratch.path() / "empty.grf";
      must(zu::create_empty_archive(empty), "create an empty archive");
      std::vector<double> alone;
      for (int r = 0; r <= o.runs; ++r) {
        run_checked({"cp", empty.string(), archive.string()});
        std::filesystem::remove(inputs.state_file);
        grf_bench::settle();
        const auto child = run_checked(update, true);
        double seconds = 0;
        long kib = 0;
        double cpu = 0;
        if (std::sscanf(child.out.c_str(), "%lf %ld %lf", &seconds, &kib, &cpu) != 3) {
          throw Failure("the update printed no figures: " + child.out);
        }
        if (r > 0) alone.push_back(seconds);
      }
      into_empty = *std::min_element(alone.begin(), alone.end());
    }
    m.seconds = *std::min_element(ours.begin(), ours.end());
    m.cp = *std::min_element(theirs.begin(), theirs.end());
    m.cp_flushed = *std::min_element(theirs_flushed.begin(), theirs_flushed.end());
    m.peak_mib = static_cast<double>(peak_kib) / 1024;
    measured.push_back(m);
  }
  // The archive format asks for every new entry to be tried at zlib level 6;
  // on incompressible content that is the slowest part of an update.
  const double deflate = zu::bench::seconds_of([&] {
    zu::GrfEntryMaker maker;
    for (const auto& content : delivery.contents) (void)must(maker.make("new.bmp", content), "make_entry");
  });

  std::printf("update, GRF entries: %zu entries (%.1f MiB) into a %.1f MiB archive of %" PRIu64
              " entries, %s, best of %d\n",
              delivery.files.size(), mib(delivery.bytes), mib(std::filesystem::file_size(pristine)), archive_entries,
              atomic ? "atomic" : "copy-on-write", o.runs);
  std::printf("  compressing the new entries alone takes %.3f s on one thread\n", deflate);
  bool ok = true;
  double fastest = measured.front().seconds;
  double slowest = fastest;
  for (const auto& m : measured) {
    const double limit_mib = memory_base_mib + mib(m.largest);
    const bool memory_ok = m.peak_mib <= limit_mib;
    std::printf("  %2" PRIu64
                " bundle(s) (largest %.1f MiB): run_update %.3f s (processor %.3f s), one cp %.3f s, %.2f x (cp and "
                "flush %.3f s, %.2f x); peak memory %.1f MiB (limit %.1f): %s\n",
                m.bundles, mib(m.largest), m.seconds, m.cpu, m.cp, m.seconds / m.cp, m.cp_flushed,
                m.seconds / m.cp_flushed, m.peak_mib, limit_mib, memory_ok ? "PASS" : "MISS");
    ok = ok && memory_ok;
    fastest = std::min(fastest, m.seconds);
    slowest = std::max(slowest, m.seconds);
    if (m.bundles == main_bundle_count) {
      std::printf("  %" PRIu64 " bundles against one cp:\n", m.bundles);
      ok = verdict(m.seconds, m.cp, 1.5) && ok;
      std::printf("  %" PRIu64 " bundles against the same update into an empty archive (%.3f s):\n", m.bundles,
                  into_empty);
      ok = verdict(m.seconds, into_empty, 1.3) && ok;
    }
  }
  std::printf("  slowest bundle count against the fastest:\n");
  ok = verdict(slowest, fastest, 1.3) && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The child prints only its figures: the parent reads them from its output.
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], argv[3], argv[4]);
  return client_bench::bench_main("update_grf_bench", argc, argv, run);
}
