/*
 * Maps each phase to a taskbar state and value, then pushes it to the platform taskbar only when
 * it changed since the last push.
 */
#include "app/taskbar_sync.h"

#include <cmath>

#include "app/status_texts.h"

namespace zu::app {

TaskbarTarget taskbar_target(const AppState& s) {
  using platform::TaskbarState;
  // Indeterminate until some progress is made; a sliver of progress that
  // rounds to zero already shows as an empty bar.
  const auto progress = [](double f) {
    // Rounds to steps of 1/200, e.g. 0.1234 × 200 = 24.68 → 25 → 0.125, so tiny changes compare
    // equal and cause no update.
    const auto v = static_cast<float>(std::round(f * 200.0) / 200.0);
    // The test uses the unrounded fraction, so any progress at all leaves the indeterminate state,
    // even if it rounds to 0.
    return f > 0 ? TaskbarTarget{TaskbarState::normal, v} : TaskbarTarget{TaskbarState::indeterminate, 0};
  };
  switch (s.phase.kind) {
    case PhaseKind::checking: return {TaskbarState::indeterminate, 0};
    case PhaseKind::working: return progress(working_fraction(s));
    case PhaseKind::self_updating: return progress(self_update_fraction(s));
    case PhaseKind::failed: return {TaskbarState::error, 1.0F};
    default: return {TaskbarState::none, 0};
  }
}

void TaskbarSync::update(const TaskbarTarget& target) {
  // Skips identical targets; the first call always sends, since nothing was sent before.
  if (last_ == target) return;
  taskbar_.set_state(target.state);
  if (target.state == platform::TaskbarState::normal) {
    // The value goes out in thousandths: 0.125 becomes 125 of 1000.
    taskbar_.set_value(static_cast<std::uint64_t>(std::floor(target.value * 1000.0F)), 1000);
  } else if (target.state == platform::TaskbarState::error) {
    // An error shows as a full bar.
    taskbar_.set_value(100, 100);
  }
  last_ = target;
}

}  // namespace zu::app
