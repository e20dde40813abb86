/*
 * Checks how the window state maps to a taskbar progress target, and how TaskbarSync forwards
 * targets to a platform::TaskbarProgress. taskbar_target is tested across phases and progress
 * values. TaskbarSync is tested against a recorder that logs each call as text, so both which
 * calls are made and their order are compared.
 */
#include "app/taskbar_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state_fixture.h"

namespace zu::app {
namespace {

using platform::TaskbarState;

class TaskbarTest : public test::StateFixture {};

TEST_F(TaskbarTest, TaskbarTargetsByPhase) {
  state.phase = Phase{PhaseKind::ready};
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::none, 0}));
  state.phase = Phase{PhaseKind::checking};
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::indeterminate, 0}));
  state.phase = Phase{PhaseKind::failed};
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::error);
  state.phase = Phase::working(false);
  state.item_index = 0;
  // Working with item_index 0 has no measurable progress and shows as indeterminate.
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::indeterminate);
  // A sliver of progress that rounds to zero is an empty bar, not "indeterminate".
  state.item_index = 1;
  // 0.001 × 200 = 0.2, which rounds to 0 steps.
  state.work_fraction = 0.001;
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::normal, 0}));
  state.item_index = 2;
  // 0.4443 rounds to 0.445 on the 1/200 grid.
  state.work_fraction = 0.4443;
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::normal, 0.445F}));
  state.phase = Phase{PhaseKind::self_updating};
  state.item_size.reset();
  state.total_bytes = 0;
  // Self-update with no item size and a zero byte total has nothing to measure.
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::indeterminate);
}

struct RecordingTaskbar : platform::TaskbarProgress {
  std::vector<std::string> calls;
  void set_state(TaskbarState s) override { calls.push_back("state " + std::to_string(static_cast<int>(s))); }
  void set_value(std::uint64_t done, std::uint64_t total) override {
    calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
  }
};

TEST(TaskbarSync, SendsOnlyChangesAndNormalValuesInThousandths) {
  RecordingTaskbar taskbar;
  TaskbarSync sync(taskbar);
  sync.update({TaskbarState::indeterminate, 0});
  // Repeated identical targets produce no call; the normal target sends its value as 445/1000, and
  // the error target sends value 100/100 after state 3.
  sync.update({TaskbarState::indeterminate, 0});
  sync.update({TaskbarState::normal, 0.445F});
  sync.update({TaskbarState::normal, 0.445F});
  sync.update({TaskbarState::error, 1});
  EXPECT_THAT(taskbar.calls,
              ::testing::ElementsAre("state 1", "state 2", "value 445/1000", "state 3", "value 100/100"));
}

}  // namespace
}  // namespace zu::app
