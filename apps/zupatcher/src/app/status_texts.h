// What the status panel shows in each phase: the header's look and texts,
// the progress row and the second action button.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "texts/texts.h"

namespace zu::app {

// The failure title of a task's error: the task's own, unless the error's
// kind has one (a proxy that wants credentials).
TextKey failure_title_key(TextKey task_title, ErrorKind kind);

// The status header's look, by phase.
enum class StatusTone { ready, working, problem, checking };
StatusTone status_tone(Phase phase);

struct StatusTexts {
  std::string title;
  std::string detail;  // may hold a line feed (working: file line, statistics)
};
StatusTexts status_texts(const AppState& state);

// How far the running task is, 0…1: an update or repair by its files (the
// current one by its bytes), the self-update by the launcher's bytes.
double working_fraction(const AppState& state);
double self_update_fraction(const AppState& state);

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

}  // namespace zu::app
