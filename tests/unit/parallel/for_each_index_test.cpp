#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "zu/parallel.h"

namespace zu {
namespace {

TEST(ForEachIndex, CallsEveryIndexOnceWhateverTheThreadCount) {
  for (const std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    std::vector<std::atomic<int>> calls(1000);
    for_each_index(
        calls.size(), [&](std::size_t i) { ++calls[i]; }, threads);
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i].load(), 1) << "index " << i << ", " << threads;
  }
  for_each_index(0, [](std::size_t) { FAIL() << "no work for no indexes"; });
}

TEST(ForEachIndex, AnExceptionStopsTheRestAndReachesTheCaller) {
  // Every other index takes a millisecond, so that the rest could not all
  // start while the exception unwinds (which takes milliseconds under wine).
  // A shorter sleep proves nothing on Windows: there it rounds down to a
  // bare yield, and all the indexes ran before the exception was seen.
  constexpr int count = 10000;
  std::atomic<int> started{0};
  EXPECT_THROW(for_each_index(
                   count,
                   [&](std::size_t i) {
                     ++started;
                     if (i == 10) throw std::runtime_error("broken");
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   },
                   4),
               std::runtime_error);
  EXPECT_LT(started.load(), count);
}

TEST(ForEachIndex, StopSkipsTheIndexesNotYetStarted) {
  std::atomic<int> done{0};
  for_each_index(
      100000, [&](std::size_t) { ++done; }, 2, [&] { return done.load() >= 50; });
  EXPECT_GE(done.load(), 50);
  EXPECT_LT(done.load(), 100000);
}

}  // namespace
}  // namespace zu
