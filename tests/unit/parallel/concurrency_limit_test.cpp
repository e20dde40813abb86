#include "zu/concurrency_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zu {
namespace {

using namespace std::chrono_literals;

// However many threads ask, no more than the slots hold one at a time, and
// every thread gets its turn (a slot given back is taken again).
TEST(ConcurrencyLimit, NeverMoreHoldersThanSlots) {
  for (const std::size_t slots : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    ConcurrencyLimit limit(slots);
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::atomic<int> turns{0};
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
          for (int i = 0; i < 20; ++i) {
            const auto slot = limit.acquire();
            const int now = ++holding;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(50us);
            --holding;
            ++turns;
          }
        });
      }
    }
    EXPECT_EQ(turns.load(), 6 * 20) << slots << " slot(s)";
    EXPECT_LE(most.load(), static_cast<int>(std::max<std::size_t>(slots, 1))) << slots << " slot(s)";
    EXPECT_GE(most.load(), 1);
  }
}

// A slot moved to another owner is given back once, by its last owner.
TEST(ConcurrencyLimit, AMovedSlotIsGivenBackOnce) {
  ConcurrencyLimit limit(1);
  {
    auto first = limit.acquire();
    auto moved = std::move(first);
  }
  // Free again: taking it does not wait; a double release would let a second
  // holder in beside it, which a try from another thread would show.
  auto again = limit.acquire();
  std::atomic<bool> second{false};
  std::jthread other([&] {
    const auto slot = limit.acquire();
    second = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(second.load());
  { auto release = std::move(again); }
  other.join();
  EXPECT_TRUE(second.load());
}

}  // namespace
}  // namespace zu
