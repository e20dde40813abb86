#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fault/fault_report.h"
#include "fault/task_runner.h"
#include "zu/assert.h"
#include "zu/platform/error_box.h"

namespace zu::app {
namespace {

// Texts that arrive from any thread, waited for with a time limit.
class TextLog {
 public:
  void add(std::string_view text) {
    const std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
    changed_.notify_all();
  }
  // What a task's fault handler receives goes into the log.
  TaskFaultFn handler() {
    return [this](const std::string& error) { add(error); };
  }
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return texts_.size() >= n; });
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

// Replaces the error box with a log for one test.
class BoxRecorder : public TextLog {
 public:
  BoxRecorder() {
    previous_ = platform::set_error_box_hook([this](std::string_view text) { add(text); });
  }
  ~BoxRecorder() { platform::set_error_box_hook(std::move(previous_)); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

 private:
  platform::ErrorBoxHook previous_;
};

TEST(InternalFault, TextHasTheHeadingTheLocationAndTheMessage) {
  EXPECT_EQ(internal_fault_text({"src/app/state.cpp", 42, 7}, "phase out of range"),
            "Error interno del patcher:\nsrc/app/state.cpp:42:7\nphase out of range");
}

TEST(InternalFault, AssertionRecordsWhereItStands) {
  const int line = __LINE__ + 2;
  try {
    ZU_ASSERT(1 + 1 == 3, "arithmetic broke");
    FAIL() << "the assertion did not fire";
  } catch (const InternalFault& fault) {
    EXPECT_EQ(fault.message(), "arithmetic broke");
    EXPECT_EQ(fault.location().line, static_cast<std::uint32_t>(line));
    EXPECT_EQ(fault.location().column, 5U);
    EXPECT_TRUE(std::string(fault.location().file).ends_with("fault_test.cpp"));
  }
  EXPECT_NO_THROW(ZU_ASSERT(true, "never shown"));
}

TEST(TaskRunner, AFailedAssertionInATaskEndsOnlyThatTaskShowsTheBoxAndIsItsError) {
  BoxRecorder box;
  TextLog errors;
  std::atomic<bool> after_fault{false};
  TaskGroup tasks;
  tasks.start(
      [&] {
        ZU_ASSERT(false, "worker invariant");
        after_fault = true;  // never reached: the task ends at the fault
      },
      errors.handler());
  const auto texts = box.wait_for(1);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_TRUE(texts[0].starts_with("Error interno del patcher:\n")) << texts[0];
  EXPECT_NE(texts[0].find("fault_test.cpp:"), std::string::npos);
  EXPECT_TRUE(texts[0].ends_with("\nworker invariant"));
  const auto error = errors.wait_for(1);
  ASSERT_EQ(error.size(), 1U);
  EXPECT_NE(error[0].find("fault_test.cpp:"), std::string::npos) << error[0];
  EXPECT_TRUE(error[0].ends_with(": worker invariant")) << error[0];
  EXPECT_FALSE(after_fault);
  // This thread (standing in for the window's) carries on and can run more work.
  EXPECT_TRUE(run_guarded([] {}, errors.handler()));
  EXPECT_EQ(errors.wait_for(1).size(), 1U);
}

// Nothing is detached: once its group has gone, every task has returned, the
// ones that were waiting for a stop included.
TEST(TaskRunner, TheGroupStopsAndJoinsEveryTaskBeforeItGoes) {
  auto finished = std::make_shared<std::atomic<int>>(0);
  {
    TaskGroup tasks;
    for (int i = 0; i < 3; ++i) {
      tasks.start(
          [finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++*finished;
          },
          nullptr);
    }
    tasks.start(
        [finished](const std::stop_token& stop) {
          while (!wait_for_stop(stop, std::chrono::hours(1))) {
          }
          ++*finished;
        },
        nullptr);
  }
  EXPECT_EQ(finished->load(), 4);
}

TEST(TaskRunner, OtherExceptionsAreTheTasksErrorWithoutTheBox) {
  BoxRecorder box;
  TextLog errors;
  EXPECT_FALSE(run_guarded([] { throw std::runtime_error("bad state"); }, errors.handler()));
  EXPECT_FALSE(run_guarded([] { throw 42; }, errors.handler()));
  EXPECT_FALSE(run_guarded([] { throw 42; }, nullptr));  // a task that wants no report
  EXPECT_EQ(errors.wait_for(2), (std::vector<std::string>{"error interno: bad state", "error interno"}));
  platform::show_error_box("marker");
  EXPECT_EQ(box.wait_for(1), std::vector<std::string>{"marker"});
}

TEST(InternalFault, ExceptionsOtherThanAssertionsHaveNoLocationToShow) {
  EXPECT_EQ(describe_fault(std::make_exception_ptr(std::runtime_error("bad state"))),
            "Error interno del patcher:\n(ubicación desconocida)\nbad state");
  EXPECT_EQ(describe_fault(std::make_exception_ptr(42)),
            "Error interno del patcher:\n(ubicación desconocida)\nexcepción desconocida");
}

TEST(ErrorBox, HookIsReplacedAndRestored) {
  std::vector<std::string> seen;
  auto previous = platform::set_error_box_hook([&](std::string_view t) { seen.emplace_back(t); });
  platform::show_error_box("outer: inner");
  auto mine = platform::set_error_box_hook(std::move(previous));
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0], "outer: inner");
  EXPECT_TRUE(static_cast<bool>(mine));
}

}  // namespace
}  // namespace zu::app

namespace zu::app {
namespace {

// The box's text with the file, line and column of the assertion. GoogleTest
// reads POSIX regular expressions on POSIX and its own simple ones on Windows
// (no brackets; \d for a digit), where standard error in text mode also
// ends each line with a carriage return.
#ifdef _WIN32
constexpr const char* box_with_location_pattern =
    "BOX\\[Error interno del patcher:\r?\n.*fault_test.cpp:\\d+:\\d+\r?\nescaped\\]";
#else
constexpr const char* box_with_location_pattern =
    "BOX\\[Error interno del patcher:\n.*fault_test.cpp:[0-9]+:[0-9]+\nescaped\\]";
#endif

TEST(InternalFaultDeathTest, AnExceptionEscapingAnyThreadShowsTheBoxAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_fault_hook();
        // The box writes to standard error here so the parent can read it.
        platform::set_error_box_hook([](std::string_view text) {
          std::fprintf(stderr, "BOX[%.*s]", static_cast<int>(text.size()), text.data());
        });
        std::thread([] { ZU_ASSERT(false, "escaped"); }).join();
      },
      ::testing::ExitedWithCode(internal_fault_exit_status), box_with_location_pattern);
}

}  // namespace
}  // namespace zu::app
