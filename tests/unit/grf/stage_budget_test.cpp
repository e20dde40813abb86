// The rules the update's stage counts its memory by: held content and the
// room to compress it fit the budget together.
#include "runner/src/stage_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "runner/src/memory_account.h"

namespace zu::test {
namespace {

using namespace zu::stage_budget;

TEST(StageBudget, CompressRoomIsTheOutputRoomAndTheStreamsCopy) {
  EXPECT_EQ(compress_room(0), 0u);
  EXPECT_EQ(compress_room(6), 0u);  // too short to shrink: never compressed
  EXPECT_EQ(compress_room(7), 6u + 5u);
  EXPECT_EQ(compress_room(1000), 999u + 998u);
  EXPECT_EQ(compress_room(UINT64_MAX), UINT64_MAX);  // never wraps
}

TEST(StageBudget, AnEntryIsHeldOnlyWithTheRoomToCompressIt) {
  const struct {
    std::uint64_t held, size, budget;
    bool holds;
  } cases[] = {
      {0, 100, 297, true},    // 100 + 99 + 98
      {0, 100, 296, false},   // content alone would fit
      {50, 100, 347, true},   // beside what is held
      {50, 100, 346, false},  //
      {0, 0, 0, true},        // empty content takes nothing
      {0, 6, 6, true},        // short content needs no room
      {UINT64_MAX - 1, 100, UINT64_MAX, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_hold(c.held, c.size, c.budget), c.holds) << c.held << " " << c.size << " " << c.budget;
  }
}

TEST(StageBudget, ARoundLeavesRoomForItsLargestCompression) {
  EXPECT_TRUE(round_takes(0, 5000, compress_room(5000), 10));  // the first entry always
  EXPECT_TRUE(round_takes(100, 100, compress_room(100), 397));
  EXPECT_FALSE(round_takes(100, 100, compress_room(100), 396));
  EXPECT_FALSE(round_takes(100, 10, compress_room(100), 300));  // the largest's room counts
}

TEST(StageBudget, HeldFloorIsTheBudgetLessTheLargestEntryAndItsRoom) {
  EXPECT_EQ(held_floor(256, 10), 256u - 10u - 17u);
  EXPECT_EQ(held_floor(256, 0), 256u);
  EXPECT_EQ(held_floor(256, 100), 0u);
  EXPECT_EQ(held_floor(0, 1), 0u);
}

// Work whose bytes do not fit waits until other work gives its bytes back;
// work alone goes ahead even past the budget, so nothing waits forever.
TEST(MemoryAccount, WorkWaitsForRoomButNeverForNothing) {
  MemoryAccount account(100);
  account.hold(30);
  account.take(50);
  std::atomic<bool> given_back{false};
  std::thread second([&] {
    account.take(40);  // 30 + 50 + 40 > 100
    EXPECT_TRUE(given_back.load());
    account.finish(40);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  given_back = true;
  account.finish(50);
  second.join();
  EXPECT_EQ(account.taken(), 30u);
  EXPECT_EQ(account.peak(), 80u);

  account.take(500);  // alone: granted past the budget
  account.finish(500);
  EXPECT_EQ(account.taken(), 30u);
}

}  // namespace
}  // namespace zu::test
