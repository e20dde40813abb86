// The taskbar button's progress, kept in step with the application state.
#pragma once

#include <optional>

#include "app/app_state.h"
#include "zu/platform/taskbar.h"

namespace zu::app {

// Taskbar progress wanted for the phase; value in 0…1, rounded to 1/200;
// indeterminate while a task has made no progress at all.
struct TaskbarTarget {
  platform::TaskbarState state = platform::TaskbarState::none;
  float value = 0;
  friend bool operator==(const TaskbarTarget&, const TaskbarTarget&) = default;
};
TaskbarTarget taskbar_target(const AppState& state);

// Sends a taskbar target only when it differs from the last one sent.
class TaskbarSync {
 public:
  explicit TaskbarSync(platform::TaskbarProgress& taskbar) : taskbar_(taskbar) {}
  void update(const TaskbarTarget& target);

 private:
  platform::TaskbarProgress& taskbar_;
  std::optional<TaskbarTarget> last_;
};

}  // namespace zu::app
