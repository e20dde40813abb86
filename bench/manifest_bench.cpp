// Parses, checks and verifies a signed manifest of N files (16 MB for
// 50,000 in the published, indented form) and one of 2N files, prints where
// the time goes (JSON reading, value checks, canonical encoding, Ed25519
// verification) beside a bare simdjson parse of the same text, and the 2N / N
// time ratio (target <= 2.2).
//
// Two passes: first with the allocator's defaults, where every parse of a
// large document maps fresh memory and pays its page faults (glibc maps
// blocks above 32 MB anew each time, so the larger manifest pays for more of
// its memory than the smaller one); then with freed memory kept for reuse,
// which shows the cost of the work itself.
//   manifest_bench [files=50000]
#include <fmt/format.h>
#include <malloc.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "bench_util.h"
#include "machine.h"
#include "zu/manifest.h"

namespace {

struct Timings {
  std::size_t bytes = 0;
  double simdjson = 1e9;
  double read = 1e9;
  double check = 1e9;
  double canonical = 1e9;
  double verify = 1e9;
  double whole = 1e9;
};

zu::SigningSeed seed() {
  zu::SigningSeed s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i + 1);
  return s;
}

// A client of `count` files laid out like a real one: nested folders, most
// files inside GRF archives delivered in bundles, some raw loose files.
std::string published_manifest(std::size_t count) {
  zu::Manifest m;
  m.client_version = 1234;
  m.published_at = "2026-01-01T00:00:00Z";
  m.base_url = "https://patch.cobalt-reach-zu.example/files";
  m.default_grf = "cobalt.grf";
  m.channel = "production";
  m.files.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    zu::ManifestFile f;
    const bool loose = i % 10 == 0;
    f.path = fmt::format("data\\texture\\zone_{:03}\\object_{:06}.bmp", i % 400, i);
    f.size = 1000 + (i * 7919) % 500000;
    f.hash = zu::hash_hex(zu::as_bytes(f.path));
    f.target = loose ? zu::FileTarget::filesystem : zu::FileTarget::grf;
    if (!loose) f.target_grf = "cobalt.grf";
    f.delivery = loose ? zu::DeliveryKind::raw : zu::DeliveryKind::bundle;
    if (loose) {
      f.raw = fmt::format("raw/object_{:06}.bmp", i);
    } else {
      f.bundle = fmt::format("bundles/b{:04}.zpatch", i / 500);
    }
    m.files.push_back(std::move(f));
  }
  m.optional.emplace();
  m.optional->news = std::vector<zu::NewsEntry>{{"Nuevas zonas", "https://cobalt-reach-zu.example/n/1", "2026-01-01"}};
  zu::sign_manifest(m, seed());
  return zu::write_manifest_json(m);
}

Timings measure(std::size_t count) {
  const std::string text = published_manifest(count);
  const zu::PublicKey key = zu::ed25519_public_key(seed());
  Timings t;
  t.bytes = text.size();
  // The best of five rounds of each phase.
  const auto best = [](double& slot, const std::function<void()>& work) {
    slot = std::min(slot, zu::bench::seconds_of(work));
  };
  for (int round = 0; round < 5; ++round) {
    simdjson::dom::parser parser;
    best(t.simdjson, [&] {
      if (parser.parse(text.data(), text.size(), true).error()) std::exit(2);
    });
    zu::Manifest m;
    best(t.read, [&] { m = std::move(zu::read_manifest(text)).value(); });
    best(t.check, [&] {
      if (!zu::check_manifest(m).ok()) std::exit(2);
    });
    std::string canonical;
    best(t.canonical, [&] { canonical = zu::canonical_manifest_bytes(m); });
    const auto signature = zu::parse_signature_hex(*m.optional->signature).value();
    best(t.verify, [&] {
      if (!zu::verify_ed25519(key, zu::as_bytes(canonical), signature).ok()) std::exit(2);
    });
    best(t.whole, [&] {
      if (!zu::parse_manifest(text, key).ok()) std::exit(2);
    });
  }
  return t;
}

void print(std::size_t count, const Timings& t) {
  std::printf(
      "  %zu files, %.1f MB: parse_manifest %.1f ms = read %.1f + checks %.1f + canonical %.1f + verify %.1f"
      " (bare simdjson parse %.1f ms)\n",
      count, static_cast<double>(t.bytes) / 1e6, t.whole * 1e3, t.read * 1e3, t.check * 1e3, t.canonical * 1e3,
      t.verify * 1e3, t.simdjson * 1e3);
}

void run(std::size_t count, const char* title) {
  const Timings one = measure(count);
  const Timings two = measure(2 * count);
  std::printf("%s\n", title);
  print(count, one);
  print(2 * count, two);
  std::printf("  time ratio (%zu files / %zu files): %.2f (target <= 2.20)\n", 2 * count, count, two.whole / one.whole);
}

}  // namespace

int main(int argc, char** argv) {
  zu::bench::print_machine();
  const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
  run(count, "fresh memory for every parse (allocator defaults):");
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  run(count, "freed memory reused:");
  return 0;
}
