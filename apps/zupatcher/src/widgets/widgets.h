// The launcher's painted controls. Interactive ones are laid out at the
// toolkit's cursor in the current window like its own items and return what
// the pointer did; the panels and effects paint a given rect.
#pragma once

#include <string>
#include <string_view>

#include "widgets/badge_rules.h"
#include "widgets/button_rules.h"
#include "widgets/geometry.h"
#include "widgets/layers.h"
#include "widgets/painter.h"
#include "widgets/ui_env.h"

namespace zu::ui {

struct Response {
  bool clicked = false;
  bool hovered = false;
  Rect rect;
  Rect label;              // where the label was set (ornate and choice buttons)
  std::string label_text;  // the label as set: cut with an ellipsis when it had to be
};

// Label is also the widget's id within the current id scope. A label too wide
// for its button is set smaller, and cut with an ellipsis at the smallest size.
Response ornate_button(const UiEnv& env, std::string_view label, bool enabled, Vec2 size, ButtonStyle style);
Response title_bar_button(const UiEnv& env, TitleBarKind kind);
Response choice_button(const UiEnv& env, std::string_view label, bool selected, float width);
Response link_label(const UiEnv& env, std::string_view text);
void section_heading(const UiEnv& env, std::string_view text);
void dialog_title(const UiEnv& env, std::string_view text);
void progress_bar(const UiEnv& env, float width, float fraction, bool shimmer);

// Painted into a given rect.
// The badge's width: normally 104, wider when its text needs more room
// (the text starts 24 px in and keeps 10 px clear of the right end).
float status_badge_width(const FontSet& fonts, std::string_view text);
void status_badge(Painter& painter, const UiEnv& env, const Rect& rect, BadgeKind kind, std::string_view text);
void panel_frame(Painter& painter, const Rect& rect);
void inset_panel(Painter& painter, const Rect& rect, float cut);
void drop_shadow(Painter& painter, const Rect& rect, float cut);
void soft_glow(Painter& painter, const Rect& rect, float cut, GlowColor color, float size);

}  // namespace zu::ui
