/*
 * Computes the look of the ornate buttons, the title-bar buttons and the choice buttons from a
 * style, an enabled flag and a blend value t. The style decides the corner cut, the label room and
 * the base colour stops. The enabled look lightens those stops toward white as t rises and blends
 * border and text toward their highlight. Separate helpers give the glow, the gloss over the top
 * half and the inner line, all sized from the same body rect and cut.
 */
#include "widgets/button_rules.h"

#include <algorithm>
#include <cmath>

#include "widgets/palette.h"

namespace zu::ui {
namespace {

// The three base body colours of an enabled button, one per gradient stop.
struct EnabledStops {
  Rgba top, middle, bottom;
};

EnabledStops enabled_stops(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::primary: return {{255, 236, 160, 255}, {232, 184, 78, 255}, {150, 102, 34, 255}};
    case ButtonStyle::secondary: return {{84, 128, 210, 255}, {42, 78, 152, 255}, {20, 40, 92, 255}};
    case ButtonStyle::danger: return {{196, 62, 72, 255}, {138, 32, 42, 255}, {78, 16, 24, 255}};
  }
  return {};
}

}  // namespace

// Primary buttons get a larger corner cut, which the gloss and inner line reduce by 2.
float ornate_button_cut(ButtonStyle style) { return style == ButtonStyle::primary ? 10.0F : 7.0F; }

float ornate_label_room(ButtonStyle style, float width) {
  // Primary: the gems sit 22 px in from each end with half-width 3.6; keep 4.4
  // more. Others: the inner line is 3 px in; keep 3 more.
  const float margin = style == ButtonStyle::primary ? 30.0F : 6.0F;
  // A 200 px primary button leaves 140 px for the label. Widths below twice the margin give 0, not
  // a negative room.
  return std::max(width - 2 * margin, 0.0F);
}

ButtonLook ornate_button_look(ButtonStyle style, bool enabled, float t) {
  const bool primary = style == ButtonStyle::primary;
  // Disabled buttons ignore t and use fixed greyed colours, so hovering changes nothing.
  if (!enabled) {
    if (primary) {
      return {{from_straight(96, 84, 58, 220), from_straight(66, 58, 42, 225), from_straight(44, 38, 28, 230)},
              {96, 75, 29, 153},
              1.8F,
              {150, 150, 150, 255}};
    }
    return {{from_straight(34, 40, 56, 200), from_straight(24, 30, 44, 205), from_straight(16, 20, 30, 210)},
            {72, 56, 22, 115},
            1.2F,
            {125, 125, 125, 255}};
  }
  // At t = 1 the body moves only 12% toward white. Values of t above about 8.3 stop lightening
  // further.
  const float u = std::clamp(0.12F * t, 0.0F, 1.0F);
  const auto stops = enabled_stops(style);
  const Gradient body{lerp_color(stops.top, white, u), lerp_color(stops.middle, white, u),
                      lerp_color(stops.bottom, white, u)};
  switch (style) {
    case ButtonStyle::primary:
      return {body, lerp_color({120, 80, 26, 255}, {255, 240, 180, 255}, t), 1.8F, {34, 24, 12, 255}};
    case ButtonStyle::secondary:
      return {body, lerp_color(theme::gold_mid, theme::gold, t), 1.2F, lerp_color({250, 240, 210, 255}, white, t)};
    case ButtonStyle::danger:
      return {body, lerp_color(theme::gold_mid, theme::gold, t), 1.2F, lerp_color({250, 236, 220, 255}, white, t)};
  }
  return {};
}

std::optional<ButtonGlow> ornate_button_glow(ButtonStyle style, bool enabled, float t, float time) {
  if (!enabled) return std::nullopt;
  // The primary pulse ranges over 0.1 to 0.6, so a primary button glows even at t = 0. Other
  // styles glow only once t exceeds 0.01.
  const float pulse = style == ButtonStyle::primary ? 0.35F + 0.25F * std::sin(2.0F * time) : 0.0F;
  const float g = std::clamp(t + pulse, 0.0F, 1.0F);
  if (g <= 0.01F) return std::nullopt;
  switch (style) {
    // Alpha scales with g, so full glow is 150 for primary and 110 for the others.
    case ButtonStyle::primary: return ButtonGlow{{255, 210, 110, g * 150.0F}, 10.0F, 10.0F};
    case ButtonStyle::secondary: return ButtonGlow{{120, 170, 255, g * 110.0F}, 7.0F, 6.0F};
    case ButtonStyle::danger: return ButtonGlow{{230, 80, 80, g * 110.0F}, 7.0F, 6.0F};
  }
  return std::nullopt;
}

Gloss ornate_button_gloss(const Rect& body, float cut) {
  // Covers the upper half of the body, inset 3 px at the sides and 2 px at the top. The white
  // fades to transparent toward the middle.
  const Rect rect{body.left + 3.0F, body.top + 2.0F, body.right - 3.0F, body.center().y};
  return {rect, cut - 2.0F, {from_straight(255, 255, 255, 60), from_straight(255, 255, 255, 18), transparent}};
}

InnerLine ornate_button_inner_line(const Rect& body, float cut, Rgba border) {
  // Inset 3 px with a cut 2 smaller but at least 2. The line uses the border colour scaled by
  // 0.55.
  return {body.shrink(3.0F), std::max(cut - 2.0F, 2.0F), multiply(border, 0.55F)};
}

TitleBarLook title_bar_look(TitleBarKind kind, float t) {
  const Rgba idle = from_straight(12, 18, 34, 215);
  const Rgba hover = kind == TitleBarKind::close ? from_straight(150, 36, 46, 235) : from_straight(40, 70, 130, 235);
  // The close button blends toward its own hover colour, and the other title-bar buttons share a
  // second one.
  const Rgba c = lerp_color(idle, hover, t);
  TitleBarLook look;
  look.body = {lerp_color(c, white, 0.12F), c, lerp_color(c, black, 0.30F)};
  look.border = lerp_color(from_straight(202, 168, 74, 191), theme::gold, t);
  look.icon = lerp_color(theme::cream, white, t);
  // The glow is set only for a visible blend. Otherwise it keeps the look's default.
  if (t > 0.01F) look.glow = GlowColor{241, 208, 120, 90.0F * t};
  return look;
}

ButtonLook choice_button_look(bool selected, float t) {
  // A selected choice keeps a fixed gold border and white text. t only lightens its top stop by up
  // to 10%.
  if (selected) {
    return {{lerp_color({84, 128, 210, 255}, white, 0.1F * t), {84, 128, 210, 255}, {24, 46, 104, 255}},
            theme::gold,
            1.0F,
            white};
  }
  const Rgba middle = from_straight(30, 40, 62, 220);
  return {{lerp_color(middle, white, 0.1F * t), middle, from_straight(14, 20, 34, 225)},
          lerp_color(theme::gold_dark, theme::gold_mid, t),
          1.0F,
          theme::parchment};
}

}  // namespace zu::ui
