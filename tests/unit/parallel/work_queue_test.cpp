#include "zu/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zu {
namespace {

using namespace std::chrono_literals;

// wait() covers every task pushed before it, whatever the thread count, and
// the queue serves again after a wait.
TEST(WorkQueue, WaitReturnsOnceEveryPushedTaskHasRun) {
  for (const std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    WorkQueue queue(threads);
    std::atomic<int> done{0};
    for (int round = 1; round <= 2; ++round) {
      for (int i = 0; i < 50; ++i) {
        queue.push([&done] {
          std::this_thread::sleep_for(100us);
          ++done;
        });
      }
      queue.wait();
      ASSERT_EQ(done.load(), 50 * round) << threads << " thread(s), round " << round;
    }
  }
}

// Ending the queue drops nothing: the tasks still queued run first.
TEST(WorkQueue, EndingRunsTheTasksStillQueued) {
  std::atomic<int> done{0};
  {
    WorkQueue queue(1);
    for (int i = 0; i < 20; ++i) {
      queue.push([&done] {
        std::this_thread::sleep_for(1ms);
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), 20);
}

// push returns before its task has run: the task here can only finish after
// the caller has gone on.
TEST(WorkQueue, TasksRunWhileTheCallerGoesOn) {
  WorkQueue queue(1);
  std::promise<void> caller_went_on;
  auto went_on = caller_went_on.get_future();
  std::atomic<bool> saw_caller{false};
  queue.push([&] { saw_caller = went_on.wait_for(10s) == std::future_status::ready; });
  caller_went_on.set_value();
  queue.wait();
  EXPECT_TRUE(saw_caller.load());
}

}  // namespace
}  // namespace zu
