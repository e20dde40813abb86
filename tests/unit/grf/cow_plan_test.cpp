// The pure rules of a copy-on-write update: where new entries go, when the
// 32-bit offsets force a compaction or a refusal, and when dead space makes
// a compaction worth its copy.
#include "grf/src/cow_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zu::test {
namespace {

using grf_cow::Extent;
using grf_cow::UpdateWay;

constexpr std::uint64_t gib = std::uint64_t{1} << 30;
constexpr std::uint64_t u32_max = 0xFFFFFFFF;

struct PlaceCase {
  const char* label;
  std::vector<Extent> live;
  std::uint64_t limit;  // the current table's offset
  std::uint64_t end;    // the current trailer's end
  std::vector<std::uint64_t> slots;
  std::vector<std::uint64_t> offsets;
  std::uint64_t table_offset;
};

TEST(CowPlan, SlotsGoIntoTheFirstDeadSpaceThatHoldsThemElseAfterTheEnd) {
  const std::vector<PlaceCase> cases = {
      {"no dead space: appended in order",
       {{0, 46}, {46, 1024}, {1070, 100}},
       1070,
       1178,
       {2048, 1024},
       {1178, 3226},
       4250},
      {"a gap between entries takes what fits",
       {{0, 46}, {46, 1024}, {3118, 1024}, {4142, 50}},
       4142,
       4200,
       {4096, 1024, 1024},
       {4200, 1070, 2094},
       8296},
      {"entries in any order, overlapping ones too",
       {{0, 46}, {5000, 1000}, {46, 954}, {1000, 2000}, {1500, 100}},
       6000,
       6100,
       {2000, 1000},
       {3000, 6100},
       7100},
      {"the table is live until the switch, so its range is never used",
       {{0, 46}, {46, 1024}, {2094, 9000}},
       2094,
       11094,
       {1024, 2048},
       {1070, 11094},
       13142},
      {"a gap after the last entry, before the table",
       {{0, 46}, {46, 1024}, {5000, 80}},
       5000,
       5080,
       {3000},
       {1070},
       5080},
      {"empty entries take no room", {{0, 46}, {46, 1024}, {1070, 10}}, 1070, 1080, {0, 1024}, {1080, 1080}, 2104},
  };
  for (const auto& c : cases) {
    const auto placed = grf_cow::place_slots(c.live, 46, c.limit, c.end, c.slots);
    EXPECT_EQ(placed.offsets, c.offsets) << c.label;
    EXPECT_EQ(placed.table_offset, c.table_offset) << c.label;
  }
}

TEST(CowPlan, AnUpdatePastFourGibIsACompactionWhenOneFitsElseAFailure) {
  struct Case {
    const char* label;
    std::uint64_t cow_table_offset, compact_table_offset, compact_size, free_bytes;
    UpdateWay way;
  };
  const std::vector<Case> cases = {
      {"fits", 3 * gib, 3 * gib, 3 * gib + 10, 0, UpdateWay::copy_on_write},
      {"exactly at the limit", u32_max, 2 * gib, 2 * gib, 0, UpdateWay::copy_on_write},
      {"one byte past, compacted fits, room", u32_max + 1, 3 * gib, 3 * gib + 4096, 4 * gib, UpdateWay::compact_first},
      {"one byte past, compacted fits, no room", u32_max + 1, 3 * gib, 3 * gib + 4096, 3 * gib, UpdateWay::no_room},
      {"past even compacted", 5 * gib, u32_max + 1, 5 * gib, 100 * gib, UpdateWay::too_large},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grf_cow::choose_update_way(c.cow_table_offset, c.compact_table_offset, c.compact_size, c.free_bytes),
              c.way)
        << c.label;
  }
}

TEST(CowPlan, CompactionOnceDeadSpacePassesAQuarterAndOnlyWithRoomForTheCopy) {
  struct Case {
    std::uint64_t file_size, compact_size;
    bool worth;
  };
  for (const auto& c : std::vector<Case>{{4000, 3000, false},  // exactly a quarter
                                         {4000, 2999, true},
                                         {4000, 4000, false},
                                         {4000, 5000, false},  // a compacted estimate above the file
                                         {4 * gib, gib, true}}) {
    EXPECT_EQ(grf_cow::worth_compacting(c.file_size, c.compact_size), c.worth) << c.file_size << " " << c.compact_size;
  }
  EXPECT_TRUE(grf_cow::room_for_copy(gib, 2 * gib));
  EXPECT_FALSE(grf_cow::room_for_copy(gib, gib));  // no margin left
  EXPECT_FALSE(grf_cow::room_for_copy(gib, gib / 2));
}

}  // namespace
}  // namespace zu::test
