// What an update needs on disk before it starts, and the refusal when the
// volume is short.
#include "runner/src/space_need.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "zu/platform/disk_space.h"

namespace zu::test {
namespace {

ManifestFile in_bundle(std::string path, std::uint64_t size, std::string bundle,
                       std::optional<std::string> grf = std::nullopt, bool to_grf = true) {
  ManifestFile f;
  f.path = std::move(path);
  f.size = size;
  f.delivery = DeliveryKind::bundle;
  f.bundle = std::move(bundle);
  f.target = to_grf ? FileTarget::grf : FileTarget::filesystem;
  f.target_grf = std::move(grf);
  return f;
}

ManifestFile raw(std::string path, std::uint64_t size, bool to_grf) {
  ManifestFile f;
  f.path = std::move(path);
  f.size = size;
  f.delivery = DeliveryKind::raw;
  f.raw = f.path + ".raw";
  f.target = to_grf ? FileTarget::grf : FileTarget::filesystem;
  return f;
}

// A bundle is fetched whole (its up-to-date files count too); a bundle no
// pending file needs is not fetched; raw files count when pending only.
TEST(UpdateFootprint, CountsWholeBundlesAndPendingRawFiles) {
  const std::vector<ManifestFile> files = {
      in_bundle("a", 100, "b1"),
      in_bundle("b", 20, "b1", "extra.grf"),
      in_bundle("c", 5, "b1", std::nullopt, false),
      in_bundle("d", 1000, "b2"),
      raw("e", 7, true),
      raw("f", 3000, false),
  };
  const std::vector<PendingFile> pending = {files[0], files[4]};
  const auto footprint = update_footprint(files, pending);
  EXPECT_EQ(footprint.download, 100u + 20u + 5u + 7u);
  const std::map<std::optional<std::string>, std::uint64_t> expected = {{std::nullopt, 107}, {"extra.grf", 20}};
  EXPECT_EQ(footprint.grf_incoming, expected);
  EXPECT_EQ(footprint.grf_largest, 100u);
}

TEST(SpaceNeeded, AddsDownloadRewriteAndWhatIsStagedPastTheBudget) {
  struct Case {
    std::uint64_t download, rewrite, grf_total, largest, budget, needed;
  };
  // The stage holds at least the budget less the largest entry and its
  // compression room (10 + 17 bytes here: 229 of 256).
  const Case cases[] = {
      {10, 1000, 50, 10, 256, 1010},                  // everything held in memory
      {10, 1000, 300, 10, 256, 1081},                 // 71 bytes staged at most
      {10, 1000, 300, 200, 256, 1310},                // an entry near the budget: all may be staged
      {UINT64_MAX - 5, 1000, 0, 0, 256, UINT64_MAX},  // never wraps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(space_needed(c.download, c.rewrite, c.grf_total, c.largest, c.budget), c.needed);
  }
}

TEST(RewriteRoom, CopyOnWriteNeedsTheNewEntriesAndTableNotTheWholeArchive) {
  constexpr std::uint64_t mib = 1 << 20;
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  struct Case {
    const char* label;
    std::uint64_t archive, table, incoming;
    bool atomic;
    std::uint64_t room;
  };
  const Case cases[] = {
      {"copy-on-write", 2 * gib, 3 * mib, 5 * mib, false, 5 * mib + 6 * mib + mib},
      {"atomic: the whole new archive beside it", 2 * gib, 3 * mib, 5 * mib, true, 2 * gib + 5 * mib},
      {"past 4 GiB: made as a compaction", 4 * gib - mib, 3 * mib, 5 * mib, false, 4 * gib + 4 * mib},
      {"no archive yet", 0, 0, 5 * mib, false, 5 * mib + mib},
      {"never wraps", UINT64_MAX - 5, 0, 100, true, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_room(c.archive, c.table, c.incoming, c.atomic), c.room) << c.label;
}

// The refusal's kind and figures: the window and the tool word it.
TEST(RequireFreeSpace, GivesTheFolderAndBothFigures) {
  EXPECT_TRUE(require_free_space("C:/Juego", 100, 100).ok());
  const auto refused = require_free_space("C:/Juego", std::uint64_t{3} << 30, std::uint64_t{512} << 20);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::no_space);
  EXPECT_EQ(refused.error().params(), (std::vector<std::string>{"C:/Juego", "3.0 GiB", "512.0 MiB"}));
  EXPECT_TRUE(require_free_space("C:/Juego", 1024, 1023).error().params().back() == "1023 bytes");
}

TEST(FreeDiskSpace, ReadsAFolderAndRefusesAMissingOne) {
  TempDir dir;
  std::uint64_t free_bytes = 0;
  EXPECT_FALSE(platform::free_disk_space(dir.path(), free_bytes));
  EXPECT_GT(free_bytes, 0u);
  std::uint64_t untouched = 42;
  EXPECT_TRUE(platform::free_disk_space(dir / "missing", untouched));
  EXPECT_EQ(untouched, 42u);
}

}  // namespace
}  // namespace zu::test
