// The update's stage: every archive written from the entries of several
// bundles holds what putting them one by one gives, whether the content was
// held in memory or staged in the work folder. An atomic update gives the
// very same file; a copy-on-write one the same file once both are compacted.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include "grf_fixture.h"
#include "runner/src/grf_stage.h"
#include "support/temp_dir.h"
#include "zu/grf.h"
#include "zu/platform/file.h"

namespace zu::test {
namespace {

struct Added {
  std::string archive;
  std::string name;
  Bytes content;
};

// Three "bundles" over two archives whose names overlap: later ones win.
std::vector<Added> overlapping_deliveries() {
  std::vector<Added> added;
  for (int bundle = 0; bundle < 3; ++bundle) {
    for (int i = 0; i < 6; ++i) {
      const auto seed = static_cast<std::uint32_t>(bundle * 100 + i);
      const std::string archive = i % 3 == 2 ? "other.grf" : "data.grf";
      Bytes content = i == 4 ? Bytes{} : (i % 2 == 0 ? random_bytes(1500 + 700 * i, seed) : Bytes(4000, 'a' + bundle));
      added.push_back({archive, "data\\shared_" + std::to_string((i + bundle) % 4) + ".bin", std::move(content)});
    }
  }
  return added;
}

void start_archive(const std::filesystem::path& path) {
  CraftedArchive start;
  start.add_stored("data/shared_1.bin", random_bytes(900, 7));
  start.add_compressed("old/kept.bin", Bytes(3000, 'k'));
  start.write(path);
}

struct StageCase {
  const char* label;
  std::size_t budget;
  bool atomic;
};

class GrfStageTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(GrfStageTest, SameArchivesAsPuttingOneByOne) {
  const auto& c = GetParam();
  TempDir one_by_one;
  TempDir staged;
  start_archive(one_by_one / "data.grf");
  start_archive(staged / "data.grf");
  const auto added = overlapping_deliveries();
  for (const auto& a : added) ASSERT_TRUE(put_entry(one_by_one / a.archive, a.name, a.content, c.atomic).ok());

  {
    GrfStage stage(GrfWriteOptions{.repair = false, .atomic = c.atomic}, staged.path(), c.budget);
    for (const auto& a : added) {
      Bytes copy = a.content;  // the stage must not keep views into the caller's bytes
      ASSERT_TRUE(stage.add(staged / a.archive, a.name, copy).ok());
      copy.assign(copy.size(), 0xEE);
    }
    EXPECT_LE(stage.held_bytes(), c.budget);
    const auto spill = stage.spill_path();
    EXPECT_EQ(!spill.empty() && std::filesystem::exists(spill), c.budget < 10000);
    const auto written = stage.write_all();
    ASSERT_TRUE(written.ok()) << written.error().render();
    EXPECT_TRUE(spill.empty() || !std::filesystem::exists(spill));
  }
  for (const char* archive : {"data.grf", "other.grf"}) {
    if (!c.atomic) {
      {
        const auto put = open_archive(one_by_one / archive);
        const auto written = open_archive(staged / archive);
        ASSERT_TRUE(put.ok() && written.ok()) << archive;
        ASSERT_EQ(written->entries.size(), put->entries.size()) << archive;
        for (const auto& [name, entry] : put->entries) {
          EXPECT_EQ(read_entry(*written, name).value(), read_entry(*put, name).value()) << archive << " " << name;
        }
      }  // closed: Windows replaces no file another handle holds open
      // Compacted, both are the same file (the compaction also drops the
      // record an empty entry put last leaves, which reading skips).
      for (const auto& side : {staged / archive, one_by_one / archive}) {
        const auto compacted = compact_archive(side);
        ASSERT_TRUE(compacted.ok()) << compacted.error().render();
      }
    }
    EXPECT_EQ(read_bytes(staged / archive), read_bytes(one_by_one / archive)) << archive;
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, GrfStageTest,
                         ::testing::Values(StageCase{"all_held_in_place", std::size_t{1} << 20, false},
                                           StageCase{"all_held_atomic", std::size_t{1} << 20, true},
                                           StageCase{"all_staged_in_rounds", 0, false},
                                           StageCase{"mixed_in_rounds_atomic", 9000, true}),
                         label_of<StageCase>);

// Large entries compressed several at once: the content held and the
// compressors' room together never pass the budget, while adding or in a
// round, and the archive is the one putting them one by one gives.
TEST(GrfStage, CompressorsRoomStaysWithinTheBudgetWithLargeEntriesInFlight) {
  constexpr std::size_t entry_size = 50'000;
  const struct {
    const char* label;
    std::size_t budget;
  } cases[] = {
      {"two held, the rest in rounds", 4 * entry_size},
      {"all held", 40 * entry_size},
      {"each larger than the budget leaves", entry_size},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir one_by_one;
    TempDir staged;
    std::vector<Added> added;
    for (int i = 0; i < 8; ++i) {
      const auto seed = static_cast<std::uint32_t>(i);
      added.push_back({"data.grf", "data\\big_" + std::to_string(i) + ".bin",
                       i % 2 == 0 ? random_bytes(entry_size, seed) : Bytes(entry_size, 'a' + i)});
    }
    for (const auto& a : added) ASSERT_TRUE(put_entry(one_by_one / a.archive, a.name, a.content, true).ok());
    {
      GrfStage stage(GrfWriteOptions{.repair = false, .atomic = true}, staged.path(), c.budget);
      for (const auto& a : added) ASSERT_TRUE(stage.add(staged / a.archive, a.name, a.content).ok());
      const auto written = stage.write_all();
      ASSERT_TRUE(written.ok()) << written.error().render();
      // One entry with its room may pass a budget too small for it, alone.
      const std::size_t allowed = std::max(c.budget, entry_size + 2 * entry_size);
      EXPECT_LE(stage.peak_bytes(), allowed);
      EXPECT_GT(stage.peak_bytes(), entry_size);  // the room was counted
    }
    EXPECT_EQ(read_bytes(staged / "data.grf"), read_bytes(one_by_one / "data.grf"));
  }
}

// An archive that cannot be rewritten does not keep the others from theirs;
// its error is the one returned.
TEST(GrfStage, FailingArchiveLeavesTheOthersWritten) {
  TempDir dir;
  write_file(dir / "broken.grf", "not an archive but long enough to have a header and a trailer.....");
  GrfStage stage(GrfWriteOptions{}, dir.path());
  ASSERT_TRUE(stage.add(dir / "broken.grf", "a", bytes_of("a")).ok());
  ASSERT_TRUE(stage.add(dir / "data.grf", "b", bytes_of("bee")).ok());
  const auto written = stage.write_all();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(read_file(dir / "broken.grf"), "not an archive but long enough to have a header and a trailer.....");
  const auto archive = open_archive(dir / "data.grf");
  ASSERT_TRUE(archive.ok());
  const auto content = read_entry(*archive, "b");
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(*content, bytes_of("bee"));
}

// Staged bytes come back from a file in the work folder: bytes rewritten
// there meanwhile (by another program, another account) fail the rewrite of
// their archive, and nothing of them reaches it.
TEST(GrfStage, StagedBytesChangedOnDiskFailTheRewriteAndAreNotWritten) {
  TempDir dir;
  GrfStage stage(GrfWriteOptions{}, dir.path(), 0);  // everything staged
  ASSERT_TRUE(stage.add(dir / "data.grf", "data/a.txt", bytes_of("the publisher's bytes")).ok());
  ASSERT_TRUE(stage.add(dir / "data.grf", "data/b.txt", bytes_of("more of them")).ok());
  const auto spill = stage.spill_path();
  ASSERT_FALSE(spill.empty());
  {
    std::error_code ec;
    auto file = platform::File::open(spill, platform::OpenMode::read_write, ec);
    ASSERT_FALSE(ec);
    const std::string evil = "an attacker's bytes!!";  // as long as the first entry
    ASSERT_FALSE(file.write_all_at(0, std::as_bytes(std::span(evil))));
  }
  const auto written = stage.write_all();
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().render().find("staged content of data/a.txt changed in"), std::string::npos)
      << written.error().render();
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf"));
  EXPECT_FALSE(std::filesystem::exists(spill));
}

// Two runs that stage at once in one work folder each have a file of their
// own: neither reads the other's bytes.
TEST(GrfStage, TwoStagesInOneFolderNeverShareTheirStagingFile) {
  TempDir dir;
  GrfStage first(GrfWriteOptions{}, dir.path(), 0);
  GrfStage second(GrfWriteOptions{}, dir.path(), 0);
  ASSERT_TRUE(first.add(dir / "one.grf", "a", bytes_of("first run")).ok());
  ASSERT_TRUE(second.add(dir / "two.grf", "a", bytes_of("second run, longer")).ok());
  EXPECT_NE(first.spill_path(), second.spill_path());
  ASSERT_TRUE(first.write_all().ok());
  ASSERT_TRUE(second.write_all().ok());
  for (const auto& [archive, text] : {std::pair{"one.grf", "first run"}, std::pair{"two.grf", "second run, longer"}}) {
    const auto opened = open_archive(dir / archive);
    ASSERT_TRUE(opened.ok());
    const auto content = read_entry(*opened, "a");
    ASSERT_TRUE(content.ok());
    EXPECT_EQ(*content, bytes_of(text)) << archive;
  }
}

}  // namespace
}  // namespace zu::test
