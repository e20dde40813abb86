// The pure rules of an incremental publication: which files stay in their
// previous bundle, when a bundle is given up, and what the cost lines say.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "publish_cost.h"
#include "publish_plan.h"

namespace zupatch {
namespace {

using ::testing::HasSubstr;

// Builds a 64-character string of one repeated letter, so each source file gets its own hash and a
// changed file simply takes another letter.
std::string hash_of(char c) { return std::string(64, c); }

// Four loose files of 100 bytes and one GRF entry, all in group "main".
struct Fixture {
  ReleaseDescription d;
  std::vector<SourceFile> sources;
  PreviousPublication previous;

  // The previous publication lists every source file with the same size and hash in the one bundle
  // "bundles/main-old.zpk", both in its manifest and in that bundle's table, so with no change
  // every file can stay where it was.
  Fixture() {
    d.client_version = 2;
    d.base_url = "https://patch.example.org/";
    d.default_grf = "a.grf";
    d.grf = {{"grf", "a.grf", "data"}};
    d.incremental = true;
    d.bundle_size = 1 << 20;
    for (const char c : {'a', 'b', 'c', 'd'}) sources.push_back({std::string("f/") + c, 100, hash_of(c)});
    sources.push_back({"grf/t.bmp", 100, hash_of('e')});

    previous.manifest.default_grf = "a.grf";
    for (const auto& s : sources) {
      zu::ManifestFile f;
      // The GRF source "grf/t.bmp" is recorded as "data/t.bmp" inside "a.grf", matching the
      // {"grf", "a.grf", "data"} entry of d.grf, while the loose files keep their source paths.
      const bool grf = s.path.starts_with("grf/");
      f.path = grf ? "data/t.bmp" : s.path;
      f.target = grf ? zu::FileTarget::grf : zu::FileTarget::filesystem;
      f.size = s.size;
      f.hash = s.hash;
      f.bundle = "bundles/main-old.zpk";
      previous.manifest.files.push_back(f);
      // The table entry repeats target, archive (empty for loose files), path, hash and size, so a
      // case can break the match on the table side alone.
      previous.bundles["bundles/main-old.zpk"].push_back({f.target, grf ? "a.grf" : "", f.path, s.hash, s.size});
    }
  }

  PublishPlan plan() const {
    auto p = plan_publish(d, sources, &previous);
    // A failed plan is reported as a test failure before its value is taken.
    EXPECT_TRUE(p.ok()) << p.error().message();
    return std::move(p).value();
  }

  // The files (by source path) the plan keeps in a previous bundle.
  std::vector<std::string> kept_files(const PublishPlan& p) const {
    std::vector<std::string> out;
    for (const auto& f : p.files) {
      if (!f.kept_bundle.empty()) out.push_back(sources[f.source].path);
    }
    return out;
  }
};

TEST(IncrementalPlan, AFileStaysOnlyWhenPathTargetArchiveHashAndItsBundleAllMatch) {
  struct Case {
    const char* what;
    void (*change)(Fixture&);
    std::vector<std::string> kept;
  };
  const std::vector<std::string> all = {"f/a", "f/b", "f/c", "f/d", "grf/t.bmp"};
  // Each case changes one thing in a fresh Fixture: a hash written in capitals with a "blake3:"
  // prefix still matches, while a missing table entry, another digest, another archive or target,
  // or a raw delivery sends just that file to a new bundle.
  const Case cases[] = {
      {"nothing changed", [](Fixture&) {}, all},
      {"a changed hash", [](Fixture& x) { x.sources[0].hash = hash_of('z'); }, {"f/b", "f/c", "f/d", "grf/t.bmp"}},
      {"the hash in capitals and with its prefix",
       [](Fixture& x) { x.previous.manifest.files[0].hash = "blake3:" + std::string(64, 'A'); }, all},
      {"an entry missing from its bundle's table",
       [](Fixture& x) {
         // Index 1 is f/b's entry, so only f/b loses its match even though its manifest entry is
         // unchanged.
         x.previous.bundles["bundles/main-old.zpk"].erase(x.previous.bundles["bundles/main-old.zpk"].begin() + 1);
       },
       {"f/a", "f/c", "f/d", "grf/t.bmp"}},
      {"the table's entry has another digest",
       [](Fixture& x) { x.previous.bundles["bundles/main-old.zpk"][2].hash = hash_of('z'); },
       {"f/a", "f/b", "f/d", "grf/t.bmp"}},
      {"another archive",
       [](Fixture& x) { x.previous.manifest.files[4].target_grf = "b.grf"; },
       {"f/a", "f/b", "f/c", "f/d"}},
      {"before a loose file",
       [](Fixture& x) { x.previous.manifest.files[4].target = zu::FileTarget::filesystem; },
       {"f/a", "f/b", "f/c", "f/d"}},
      {"before a raw file",
       [](Fixture& x) {
         // f/d was delivered raw with no bundle before, so there is no previous bundle to keep it
         // in.
         x.previous.manifest.files[3].delivery = zu::DeliveryKind::raw;
         x.previous.manifest.files[3].bundle.reset();
       },
       {"f/a", "f/b", "f/c", "grf/t.bmp"}},
      {"the bundle is gone from the folder", [](Fixture& x) { x.previous.bundles.clear(); }, {}},
      {"incremental off", [](Fixture& x) { x.d.incremental = false; }, {}},
  };
  for (const auto& c : cases) {
    Fixture x;
    c.change(x);
    const PublishPlan p = x.plan();
    EXPECT_EQ(x.kept_files(p), c.kept) << c.what;
    // Whatever is not kept goes into a new bundle, and nothing twice.
    std::size_t packed = 0;
    // Every source is either kept or packed exactly once, so packed plus kept must equal the five
    // sources.
    for (const auto& b : p.bundles) packed += b.files.size();
    EXPECT_EQ(packed + c.kept.size(), x.sources.size()) << c.what;
    for (const auto& b : p.bundles) {
      for (const auto i : b.files) EXPECT_TRUE(p.files[i].kept_bundle.empty()) << c.what;
    }
  }
}

TEST(IncrementalPlan, ABundleBelowTheLiveShareIsGivenUpAndItsLiveFilesRepacked) {
  struct Case {
    int changed;  // files changed, out of the bundle's five of 100 bytes
    std::uint32_t percent;
    bool kept;
  };
  // Five 100-byte files share one 500-byte bundle; changing n of them leaves (5 − n) × 100 live
  // bytes, so 3 changed is 200 of 500 = 40 %, kept at a threshold of 40 and given up at 50.
  const Case cases[] = {
      {2, 50, true},    // 60 % live
      {3, 50, false},   // 40 % live
      {3, 40, true},    // exactly at the threshold: not below
      {4, 0, true},     // 0 never repacks
      {1, 100, false},  // 100 repacks any bundle with a dead entry
      {0, 100, true},
  };
  for (const auto& c : cases) {
    Fixture x;
    x.d.repack_below_percent = c.percent;
    for (int i = 0; i < c.changed; ++i) x.sources[i].hash = hash_of('z');
    const PublishPlan p = x.plan();
    const auto what = testing::Message() << c.changed << " changed, " << c.percent << "%";
    ASSERT_EQ(p.kept.size(), c.kept ? 1u : 0u) << what;
    if (c.kept) {
      // live_bytes counts only the unchanged files, while content_bytes stays the bundle's full
      // 500.
      EXPECT_EQ(p.kept[0].live_bytes, 100u * (5 - c.changed)) << what;
      EXPECT_EQ(p.kept[0].content_bytes, 500u) << what;
      EXPECT_EQ(x.kept_files(p).size(), 5u - c.changed) << what;
    } else {
      EXPECT_TRUE(x.kept_files(p).empty()) << what << ": a given-up bundle still serves files";
    }
  }
}

// A fresh install fetches the two bundles the manifest names: 300 + 50 = 350 bytes, content 1000 +
// 200 = 1200 and dead (1000 − 600) + (200 − 200) = 400, which is 33.3 %. "bundles/gone" is named
// by no file and counts nowhere; the client 1 player already has "bundles/old" and fetches only
// the 50-byte bundle.
TEST(IncrementalPlan, TheCostCountsTheDeadShareOfTheBundlesAFreshInstallFetches) {
  zu::Manifest m;
  m.client_version = 2;
  const auto file = [](const char* path, const char* bundle) {
    zu::ManifestFile f;
    f.path = path;
    f.hash = hash_of('a');
    f.bundle = bundle;
    return f;
  };
  m.files = {file("a", "bundles/old"), file("b", "bundles/new")};
  const std::map<std::string, std::uint64_t> sizes = {{"bundles/old", 300}, {"bundles/new", 50}, {"bundles/gone", 9}};
  const std::map<std::string, BundleContent> contents = {
      {"bundles/old", {600, 1000}}, {"bundles/new", {200, 200}}, {"bundles/gone", {0, 5000}}};
  zu::Manifest before;
  before.client_version = 1;
  before.files = {file("a", "bundles/old")};
  const std::optional<zu::Manifest> previous = before;
  const ReleaseCost cost = release_cost(m, previous, sizes, contents);
  EXPECT_EQ(cost.bundle_content, 1200u);
  EXPECT_EQ(cost.bundle_dead, 400u);
  const std::string text = describe_cost(cost, previous);
  EXPECT_THAT(text, HasSubstr("a fresh install downloads 350 bytes (2 bundles, 0 raw files)\n"));
  EXPECT_THAT(text, HasSubstr("a player on client 1 downloads 50 bytes (1 bundles, 0 raw files)\n"));
  EXPECT_THAT(text,
              HasSubstr("dead share of the bundles a fresh install fetches: 33.3% (400 of 1200 content bytes)\n"));
}

}  // namespace
}  // namespace zupatch
