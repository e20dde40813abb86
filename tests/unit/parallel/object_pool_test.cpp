#include "zu/object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zu {
namespace {

struct Counted {
  static inline std::atomic<int> made{0};
  Counted() { ++made; }
  int uses = 0;
};

// An object given back is lent again with what it kept; two leases held at
// once never share an object.
TEST(ObjectPool, LendsBackWhatWasGivenBackAndNeverShares) {
  ObjectPool<Counted> pool;
  Counted* first = nullptr;
  {
    auto lease = pool.take();
    lease->uses = 7;
    first = &*lease;
  }
  auto again = pool.take();
  EXPECT_EQ(&*again, first);
  EXPECT_EQ(again->uses, 7);
  auto other = pool.take();
  EXPECT_NE(&*other, first);
  auto moved = std::move(other);  // still one object, given back once
  EXPECT_NE(&*moved, first);
}

// Threads taking and giving back many times make no more objects than were
// ever lent at once, and no object is in two threads' hands.
TEST(ObjectPool, ManyThreadsMakeNoMoreObjectsThanThreads) {
  Counted::made = 0;
  ObjectPool<Counted> pool;
  constexpr int threads = 4;
  std::atomic<int> overlaps{0};
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
          auto lease = pool.take();
          if (++lease->uses != 1) ++overlaps;  // another holder would have counted it too
          std::this_thread::yield();
          --lease->uses;
        }
      });
    }
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GE(Counted::made.load(), 1);
  EXPECT_LE(Counted::made.load(), threads);
}

}  // namespace
}  // namespace zu
