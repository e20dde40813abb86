// Where the main window's parts go, computed without the toolkit: the
// smallest size, the drag strip, the two panels, the popup and the dialogs,
// and the one-time fit to the monitor.
#pragma once

#include <optional>

#include "app/app_state.h"
#include "widgets/geometry.h"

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

// The status panel's content inside its frame (22 px in from the sides, 18
// from top and bottom) and its three rows: the 70-px header, the 18-px
// progress row and the 80-px action area, 32 px apart.
struct StatusPanelLayout {
  ui::Rect content;
  ui::Rect header;
  ui::Rect progress;
  ui::Rect actions;
};
StatusPanelLayout status_panel_layout(const ui::Rect& panel);

// The action area's columns: the Play button on the right (44 % of the area,
// 170 to 230 px) and two equal columns of small buttons left of it, 8 px
// apart and 12 px from the Play button.
struct ActionColumns {
  float play_width = 0;
  float column = 0;
};
ActionColumns action_columns(const ui::Rect& area);

// The news panel's content inside its frame: 20 px in from the sides, 16
// from top and bottom.
ui::Rect news_panel_content(const ui::Rect& panel);

// A dialog's content inside its frame (26 px in from the sides, 24 from top
// and bottom), and the width of each of its two bottom buttons, 12 px apart.
struct DialogLayout {
  ui::Rect content;
  float button_width = 0;
};
DialogLayout dialog_layout(const ui::Rect& dialog);

// The one-time fit to the monitor: the new inner size when the window is
// larger than 92 % × 88 % of the monitor, else nothing.
std::optional<ui::Vec2> first_fit_size(ui::Vec2 window, ui::Vec2 monitor);

}  // namespace zu::app
