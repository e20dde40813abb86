// The main window's rules that need no toolkit: where the regions go, what
// the status panel and the buttons show in each phase, the taskbar progress,
// and the fixed screens of the screenshot mode. The window draws from these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "texts/texts.h"
#include "widgets/geometry.h"
#include "zu/platform/taskbar.h"

namespace zu::app {

// The smallest inner size of the window.
inline constexpr ui::Vec2 min_window_size{860, 600};

// Height of the invisible strip along the top that drags the window.
float drag_zone_height(float window_height, float header_ratio);

struct PanelLayout {
  ui::Rect news;
  ui::Rect status;
};
inline constexpr float panel_height = 268;
// The two panels along the bottom: margins, clamped widths, and both widths
// shrunk together when they do not fit side by side.
PanelLayout panel_layout(const ui::Rect& window);

// The settings popup hangs below the Settings button, its right edge aligned
// with the Close button's.
ui::Rect settings_popup_rect(const ui::Rect& settings_button);
// Dialogs are centred 20 px below the window's centre.
ui::Rect dialog_rect(const ui::Rect& window, ModalKind kind);

// The one-time fit to the monitor: the new inner size when the window is
// larger than 92 % × 88 % of the monitor, else nothing.
std::optional<ui::Vec2> first_fit_size(ui::Vec2 window, ui::Vec2 monitor);

// The status header's look, by phase.
enum class StatusTone { ready, working, problem, checking };
StatusTone status_tone(Phase phase);

struct StatusTexts {
  std::string title;
  std::string detail;  // may hold a line feed (working: file line, statistics)
};
StatusTexts status_texts(const AppState& state);

// The progress row: the bar's fraction and the text beside it.
struct ProgressRow {
  double fraction = 0;
  std::string text;
  bool shimmer = false;
};
ProgressRow progress_row(const AppState& state);

// The second button of the first row.
enum class SecondAction { check, cancel, none };
struct SecondButton {
  TextKey label;
  bool enabled = false;
  std::optional<TextKey> tip;
  SecondAction action = SecondAction::none;
};
SecondButton second_button(Phase phase, bool cancel_requested);

// The register page, trimmed of white space; empty: the button is disabled.
std::string trimmed_register_url(std::string_view url);

// Only web pages are opened from the window; anything else (files, custom
// schemes) could start programs on the player's machine.
bool is_web_url(std::string_view url);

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

// The fixed sample screen of the screenshot mode for a state name (exact,
// case-sensitive; unknown names show the ready screen).
void apply_screenshot_screen(AppState& state, std::string_view state_name);

}  // namespace zu::app
