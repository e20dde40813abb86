/*
 * Computes the window's rectangles from its size alone, using fixed pixel insets and proportions
 * clamped to minimum and maximum sizes. panel_layout places the two bottom panels,
 * status_panel_layout splits the status panel into rows, and action_columns splits the action row.
 * The rest derive popups, dialogs, the drag strip and the first fit to the monitor.
 */
#include "app/window_layout.h"

#include <algorithm>

namespace zu::app {

using ui::Rect;
using ui::Vec2;

float drag_zone_height(float window_height, float header_ratio) {
  // E.g. height 600 and ratio 0.45 give 0.85 × 600 × 0.45 = 229.5, clamped down to 140.
  return std::clamp(0.85F * window_height * std::clamp(header_ratio, 0.38F, 0.52F), 48.0F, 140.0F);
}

PanelLayout panel_layout(const Rect& w) {
  const float mx = std::clamp(0.038F * w.width(), 34.0F, 56.0F);
  const float my = std::clamp(0.06F * w.height(), 34.0F, 56.0F);
  float news_width = std::clamp(0.36F * w.width(), 380.0F, 500.0F);
  float status_width = std::clamp(0.38F * w.width(), 400.0F, 520.0F);
  // Both panels share the width minus the side margins and the 24-px gap between them, never less
  // than 200.
  const float available = std::max(w.width() - 2 * mx - 24, 200.0F);
  // E.g. width 860: margins 34, news 380, status 400, room 860 − 68 − 24 = 768 < 780, so both
  // shrink by 768/780 ≈ 0.985, to about 374 and 394.
  if (available < news_width + status_width) {
    const float k = available / (news_width + status_width);
    news_width *= k;
    status_width *= k;
  }
  // Both panels sit on the bottom margin, of the fixed panel height.
  const float top = w.bottom - my - panel_height;
  return {{w.left + mx, top, w.left + mx + news_width, top + panel_height},
          {w.right - mx - status_width, top, w.right - mx, top + panel_height}};
}

Rect settings_popup_rect(const Rect& button) {
  const float right = button.right + 76;
  const float top = button.bottom + 10;
  return {right - 268, top, right, top + 232};
}

Rect dialog_rect(const Rect& window, ModalKind kind) {
  const Vec2 size = kind == ModalKind::log_details ? Vec2{640, 400} : Vec2{470, 236};
  return Rect::from_center_size(window.center() + Vec2{0, 20}, size);
}

StatusPanelLayout status_panel_layout(const Rect& panel) {
  constexpr float gap = 32;
  StatusPanelLayout l;
  l.content = {panel.left + 22, panel.top + 18, panel.right - 22, panel.bottom - 18};
  l.header = {l.content.left, l.content.top, l.content.right, l.content.top + 70};
  l.progress = {l.content.left, l.header.bottom + gap, l.content.right, l.header.bottom + gap + 18};
  l.actions = {l.content.left, l.progress.bottom + gap, l.content.right, l.progress.bottom + gap + 80};
  return l;
}

ActionColumns action_columns(const Rect& area) {
  const float play_width = std::clamp(0.44F * area.width(), 170.0F, 230.0F);
  // What remains after the Play button and the 12 + 8 px gaps is split in two, never below 1 px.
  return {play_width, std::max((area.width() - play_width - 12 - 8) / 2, 1.0F)};
}

Rect news_panel_content(const Rect& panel) {
  return {panel.left + 20, panel.top + 16, panel.right - 20, panel.bottom - 16};
}

DialogLayout dialog_layout(const Rect& dialog) {
  const Rect content{dialog.left + 26, dialog.top + 24, dialog.right - 26, dialog.bottom - 24};
  // Two buttons share the content width with 12 px between them.
  return {content, (content.width() - 12) / 2};
}

std::optional<Vec2> first_fit_size(Vec2 window, Vec2 monitor) {
  // A zero or negative window size is never refitted.
  if (window.x <= 0 || window.y <= 0) return std::nullopt;
  if (window.x <= 0.92F * monitor.x && window.y <= 0.88F * monitor.y) return std::nullopt;
  // One scale keeps the aspect ratio: window 1600 × 1000 on a 1600 × 900 monitor gives min(0.92,
  // 792/1000) = 0.792, so 1267 × 792, raised to the minimum size if smaller.
  const float scale = std::min(0.92F * monitor.x / window.x, 0.88F * monitor.y / window.y);
  return Vec2{std::max(window.x * scale, min_window_size.x), std::max(window.y * scale, min_window_size.y)};
}

}  // namespace zu::app
