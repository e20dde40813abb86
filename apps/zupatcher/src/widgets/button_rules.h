// Looks of the painted buttons as functions of their style, state and hover
// value t (0…1).
#pragma once

#include <optional>

#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/gradient.h"
#include "widgets/layers.h"

namespace zu::ui {

enum class ButtonStyle { primary, secondary, danger };

struct ButtonLook {
  Gradient body;
  Rgba border;
  float border_width = 0;
  Rgba label;
};

// Hover animation lengths, in seconds.
inline constexpr float ornate_hover_seconds = 0.15F;
inline constexpr float title_bar_hover_seconds = 0.15F;
inline constexpr float choice_hover_seconds = 0.12F;

float ornate_button_cut(ButtonStyle style);

// The width a label may take in an ornate button `width` wide: clear of the
// border's inner line and, on the primary button, of the gems beside it.
float ornate_label_room(ButtonStyle style, float width);
ButtonLook ornate_button_look(ButtonStyle style, bool enabled, float t);

// The glow under an enabled button (none when disabled or too faint):
// colour, cut and size for soft_glow_layers. `time` drives the primary
// button's pulse.
struct ButtonGlow {
  GlowColor color;
  float cut = 0;
  float size = 0;
};
std::optional<ButtonGlow> ornate_button_glow(ButtonStyle style, bool enabled, float t, float time);

// The upper-half gloss: rect, cut and its white-to-clear gradient.
struct Gloss {
  Rect rect;
  float cut = 0;
  Gradient gradient;
};
Gloss ornate_button_gloss(const Rect& body, float cut);

// The thin line inside the border: the body inset by 3 with cut
// max(c − 2, 2), in the border colour darkened to 55 %.
struct InnerLine {
  Rect rect;
  float cut = 0;
  Rgba color;
};
InnerLine ornate_button_inner_line(const Rect& body, float cut, Rgba border);

// Title-bar buttons.
enum class TitleBarKind { settings, minimize, close };
struct TitleBarLook {
  Gradient body;
  Rgba border;
  Rgba icon;
  std::optional<GlowColor> glow;  // present while hovered (t > 0.01)
};
TitleBarLook title_bar_look(TitleBarKind kind, float t);

// Choice buttons (two-state selectors of the settings popup).
ButtonLook choice_button_look(bool selected, float t);

}  // namespace zu::ui
