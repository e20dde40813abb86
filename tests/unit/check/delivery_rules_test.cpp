// Which entries of a bundle's table are applied: only those the manifest
// routes through that bundle, exactly as it lists them.
#include "runner/src/delivery_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zu/hash.h"
#include "zu/target_names.h"

namespace zu {
namespace {

// Size and hash come from `content`. A bundle name makes the file bundle-delivered; without one it
// is raw, with a raw path of "raw/" plus its path. `archive` fills `target_grf`.
ManifestFile listed(std::string path, std::string_view content, FileTarget target, std::optional<std::string> bundle,
                    std::optional<std::string> archive = std::nullopt) {
  ManifestFile f;
  f.path = std::move(path);
  f.size = content.size();
  f.hash = hash_hex(as_bytes(content));
  f.target = target;
  f.target_grf = std::move(archive);
  f.delivery = bundle ? DeliveryKind::bundle : DeliveryKind::raw;
  f.bundle = std::move(bundle);
  if (!f.bundle) f.raw = "raw/" + f.path;
  return f;
}

BundleTableEntry entry(std::string_view path, std::string_view content, BundleEntryKind kind,
                       std::optional<std::string_view> archive = std::nullopt) {
  // The digest is BLAKE3 of `content`, which the vetting compares against the manifest's hash.
  return {path, kind, archive, content.size(), blake3(as_bytes(content))};
}

constexpr auto loose = BundleEntryKind::loose_file;
constexpr auto grf = BundleEntryKind::grf_entry;

class VetBundleTable : public ::testing::Test {
 protected:
  VetBundleTable() {
    // File 0 names its bundle with a leading slash and still counts as routed through "b/one.zpk",
    // as the first case shows. Files 0 and 1 share a path and differ only in target.
    manifest.files = {
        listed("data/a.txt", "a", FileTarget::filesystem, "/b/one.zpk"),
        listed("data/a.txt", "a as an entry", FileTarget::grf, "b/one.zpk"),
        listed("data/x.gat", "x", FileTarget::grf, "b/one.zpk", "maps.grf"),
        listed("data/b.txt", "b", FileTarget::filesystem, "b/two.zpk"),
        listed("bin/r.dll", "r", FileTarget::filesystem, std::nullopt),
    };
    // "data.grf" is the archive assumed for GRF files with no `target_grf`, which lets the unnamed
    // GRF entry for data/a.txt settle file 1.
    published = index_published(manifest, "data.grf");
  }

  // Vets `table` as bundle "b/one.zpk". A signed bundle is assumed unless a case passes false.
  Result<std::vector<EntryRoute>> vet(std::vector<BundleTableEntry> table, bool signature_checked = true) {
    return vet_bundle_table(game.path(), published, "b/one.zpk", table, signature_checked);
  }

  test::TempDir game;
  Manifest manifest;
  PublishedFiles published;
};

TEST_F(VetBundleTable, OnlyWhatTheManifestRoutesThroughTheBundleIsApplied) {
  struct Case {
    const char* name;
    BundleTableEntry entry;
    EntryFate fate;
    int file;  // the manifest file an applied entry settles
  };
  // A backslash path and an upper-case archive name still apply. A change in path case, a "./"
  // step or a doubled separator makes an alias, which is never applied.
  const Case cases[] = {
      {"loose file routed here", entry("data\\a.txt", "a", loose), EntryFate::apply, 0},
      {"the same path as an entry", entry("data/a.txt", "a as an entry", grf), EntryFate::apply, 1},
      {"an entry of a named archive", entry("data/x.gat", "x", grf, "MAPS.grf"), EntryFate::apply, 2},
      {"routed through another bundle", entry("data/b.txt", "b", loose), EntryFate::routed_elsewhere, -1},
      {"... with other content", entry("data/b.txt", "old b", loose), EntryFate::routed_elsewhere, -1},
      {"delivered raw", entry("bin/r.dll", "r", loose), EntryFate::routed_elsewhere, -1},
      {"letter case", entry("DATA/A.TXT", "a", loose), EntryFate::alias, -1},
      {"dot step", entry("./data/a.txt", "planted", loose), EntryFate::alias, -1},
      {"doubled separator", entry("data//x.gat", "x", grf, "maps.grf"), EntryFate::alias, -1},
      {"unlisted", entry("dinput8.dll", "planted", loose), EntryFate::unlisted, -1},
  };
  for (const auto& c : cases) {
    const auto routes = vet({c.entry});
    ASSERT_TRUE(routes.ok()) << c.name << ": " << routes.error().render();
    ASSERT_EQ(routes->size(), 1u);
    EXPECT_EQ((*routes)[0].fate, c.fate) << c.name;
    // An applied entry must point at the exact manifest element it settles; other fates carry no
    // file.
    EXPECT_EQ((*routes)[0].file, c.file < 0 ? nullptr : &manifest.files[static_cast<std::size_t>(c.file)]) << c.name;
  }
}

TEST_F(VetBundleTable, AnEntryRoutedHereMustMatchTheManifest) {
  // Each entry is routed here but differs from its manifest file in one field. The error names the
  // bundle, the path as the entry gives it, and the field that differs.
  const std::pair<BundleTableEntry, const char*> cases[] = {
      {entry("data/a.txt", "old a", loose), "digest"},
      {entry("data/x.gat", "x", grf, "other.grf"), "GRF archive"},
      {entry("data/x.gat", "x", loose), "kind"},
  };
  for (const auto& [e, what] : cases) {
    const auto routes = vet({e});
    ASSERT_FALSE(routes.ok()) << what;
    EXPECT_EQ(routes.error().render(),
              "bundle b/one.zpk does not match the manifest for " + std::string(e.path) + ": the " + what + " differs");
  }
}

TEST_F(VetBundleTable, AnUnsignedBundleHoldsOnlyWhatTheManifestVouchesFor) {
  // Without a signature, an entry routed elsewhere must still carry the manifest's digest, and an
  // alias becomes an error instead of a fate.
  EXPECT_TRUE(vet({entry("data/b.txt", "b", loose)}, false).ok());
  EXPECT_EQ(vet({entry("data/b.txt", "old b", loose)}, false).error().render(),
            "bundle b/one.zpk does not match the manifest for data/b.txt: the digest differs");
  EXPECT_EQ(vet({entry("DATA/A.TXT", "a", loose)}, false).error().render(),
            "unsigned bundle b/one.zpk holds DATA/A.TXT, which the manifest does not vouch for");
}

TEST(RequireSettled, ALooseFileAndAnEntryOfOnePathAreSettledApart) {
  const std::vector<ManifestFile> pending = {
      listed("data/a.txt", "a", FileTarget::filesystem, "b.zpk"),
      listed("data/a.txt", "a", FileTarget::grf, "b.zpk"),
  };
  // Only the filesystem copy is settled. The target key tells the two targets apart, so the GRF
  // copy of the same path is still counted as pending.
  const std::set<std::string> settled = {target_key(pending[0], "data.grf")};
  EXPECT_EQ(require_settled(pending, settled, "data.grf").error().render(),
            "1 pending file(s) not delivered, the first: data/a.txt");
}

}  // namespace
}  // namespace zu
