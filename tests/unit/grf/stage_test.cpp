// The update's stage: every archive written from the entries of several
// bundles holds what putting them one by one gives, whether the content was
// held in memory or staged in the work folder. An atomic update gives the
// very same file; a copy-on-write one the same file once both are compacted.
#include <gtest/gtest.h>

#include <random>

#include "grf_fixture.h"
#include "runner/src/grf_stage.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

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

  const auto spill = staged / "stage.tmp";
  {
    GrfStage stage(GrfWriteOptions{.repair = false, .atomic = c.atomic}, spill, c.budget);
    for (const auto& a : added) {
      Bytes copy = a.content;  // the stage must not keep views into the caller's bytes
      ASSERT_TRUE(stage.add(staged / a.archive, a.name, copy).ok());
      copy.assign(copy.size(), 0xEE);
    }
    EXPECT_LE(stage.held_bytes(), c.budget);
    EXPECT_EQ(std::filesystem::exists(spill), c.budget < 10000);
    const auto written = stage.write_all();
    ASSERT_TRUE(written.ok()) << written.error().render();
    EXPECT_FALSE(std::filesystem::exists(spill));
  }
  for (const char* archive : {"data.grf", "other.grf"}) {
    if (!c.atomic) {
      const auto put = open_archive(one_by_one / archive);
      const auto written = open_archive(staged / archive);
      ASSERT_TRUE(put.ok() && written.ok()) << archive;
      ASSERT_EQ(written->entries.size(), put->entries.size()) << archive;
      for (const auto& [name, entry] : put->entries) {
        EXPECT_EQ(read_entry(*written, name).value(), read_entry(*put, name).value()) << archive << " " << name;
      }
      // Compacted, both are the same file (the compaction also drops the
      // record an empty entry put last leaves, which reading skips).
      ASSERT_TRUE(compact_archive(staged / archive).ok());
      ASSERT_TRUE(compact_archive(one_by_one / archive).ok());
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

// An archive that cannot be rewritten does not keep the others from theirs;
// its error is the one returned.
TEST(GrfStage, FailingArchiveLeavesTheOthersWritten) {
  TempDir dir;
  write_file(dir / "broken.grf", "not an archive but long enough to have a header and a trailer.....");
  GrfStage stage(GrfWriteOptions{}, dir / "stage.tmp");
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

}  // namespace
}  // namespace zu::test
