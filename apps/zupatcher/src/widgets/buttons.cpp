/*
 * Draws the launcher's three kinds of painted button and a link label as immediate-mode widgets.
 * Each one places its item, moves a hover value t toward its hovered state with animate_bool, and
 * returns only the click and hover state when the item is not visible. Otherwise it paints on the
 * window draw list through a Painter, using colours from the look functions in button_rules, and
 * finishes with end_premultiplied. When a label is drawn, the returned Response also holds the box
 * the label was set in and the text that fit_line produced.
 */
#include <array>
#include <cmath>
#include <numbers>

#include "widgets/emblems.h"
#include "widgets/fonts.h"
#include "widgets/hover_anim.h"
#include "widgets/item.h"
#include "widgets/text_fit.h"
#include "widgets/theme.h"
#include "widgets/widgets.h"

namespace zu::ui {
namespace {

// Draws the fitted label centred on `rect`; returns the box it was set in.
Rect centered_label(Painter& p, const FittedLine& label, const Rect& rect, float drop, Rgba shadow, Rgba color) {
  // The position is rounded to whole pixels. The shadow copy is drawn first, `drop` pixels lower,
  // so the label is painted over it and the shadow shows only below.
  const Vec2 pos{std::round(rect.center().x - label.size.x * 0.5F), std::round(rect.center().y - label.size.y * 0.5F)};
  p.text(label.font, pos + Vec2{0, drop}, shadow, label.text);
  p.text(label.font, pos, color, label.text);
  return Rect::from_min_size(pos, label.size);
}

// Settings draws eight spokes at 45° steps, each running from radius 4.6 to 7.2, over a ring of
// radius 4.6 with a dot in the middle. Minimize is a 9 px bar 1 px below the centre. Close is two
// diagonals across a 9×9 box.
void title_bar_icon(Painter& p, TitleBarKind kind, Vec2 c, Rgba color) {
  switch (kind) {
    case TitleBarKind::settings:
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0F;
        const Vec2 dir{std::cos(a), std::sin(a)};
        p.line(c + dir * 4.6F, c + dir * 7.2F, 2.4F, color);
      }
      p.stroke_circle(c, 4.6F, 1.8F, color);
      p.fill_circle(c, 1.6F, color);
      break;
    case TitleBarKind::minimize: p.line(c + Vec2{-4.5F, 1}, c + Vec2{4.5F, 1}, 1.8F, color); break;
    case TitleBarKind::close:
      p.line(c + Vec2{-4.5F, -4.5F}, c + Vec2{4.5F, 4.5F}, 1.8F, color);
      p.line(c + Vec2{-4.5F, 4.5F}, c + Vec2{4.5F, -4.5F}, 1.8F, color);
      break;
  }
}

// The "##" prefix makes the whole string an identifier with no visible text in the toolkit's
// labels. The last return is reached only for a value outside the enum.
const char* title_bar_id(TitleBarKind kind) {
  switch (kind) {
    case TitleBarKind::settings: return "##title_settings";
    case TitleBarKind::minimize: return "##title_minimize";
    case TitleBarKind::close: return "##title_close";
  }
  return "##title";
}

}  // namespace

Response ornate_button(const UiEnv& env, std::string_view label, bool enabled, Vec2 size, ButtonStyle style) {
  const ItemState item = place_item(label, size, enabled);
  Response response{item.clicked, item.hovered, item.rect, {}, {}};
  // t is updated before the visibility check, so the animation keeps running while the item is not
  // visible. The hover target is false while the button is disabled.
  const float t = animate_bool(item.id, enabled && item.hovered, ornate_hover_seconds, env.repaint);
  if (!item.visible) return response;

  Painter p(window_draw_list());
  // A held, enabled button is drawn one pixel lower, which gives it a pressed look.
  const Rect rect = enabled && item.held ? item.rect.translate(0, 1) : item.rect;
  const float cut = ornate_button_cut(style);
  const ButtonLook look = ornate_button_look(style, enabled, t);

  // The paint order is glow, body, gloss, border and inner line, so each layer covers the one
  // before it.
  if (const auto glow = ornate_button_glow(style, enabled, t, env.time)) {
    soft_glow(p, rect, glow->cut, glow->color, glow->size);
  }
  p.fill_octagon_gradient(rect, cut, look.body);
  const Gloss gloss = ornate_button_gloss(rect, cut);
  p.fill_octagon_gradient(gloss.rect, gloss.cut, gloss.gradient);
  p.stroke_octagon(rect, cut, look.border_width, look.border);
  const InnerLine inner = ornate_button_inner_line(rect, cut, look.border);
  p.stroke_octagon(inner.rect, inner.cut, 0.6F, inner.color);

  const bool primary = style == ButtonStyle::primary;
  const float room = ornate_label_room(style, rect.width());
  if (primary) {
    // The Cinzel sizes are passed to fit_line together with `room`, the space the label may take.
    const FittedLine fitted = fit_line(env.fonts, FontFamily::cinzel, {30, 24, 17}, label, room);
    response.label = centered_label(p, fitted, rect, 1.2F, {175, 175, 175, 110}, look.label);
    response.label_text = fitted.text;
    const GemStyle gem =
        enabled ? GemStyle{{200, 44, 58, 255}, theme::gold} : GemStyle{{90, 80, 70, 255}, theme::gold_dark};
    const Vec2 c = rect.center();
    // The gems sit 22 px in from each side. For example, a 200 px wide button gives dx = 78, so
    // the gems are at the centre ±78.
    const float dx = rect.width() * 0.5F - 22.0F;
    draw_gem(p, {c.x - dx, c.y}, 3.6F, 4.5F, gem);
    draw_gem(p, {c.x + dx, c.y}, 3.6F, 4.5F, gem);
    // While the primary button is enabled and animation is on, a repaint is requested every 33 ms
    // so the glow pulse driven by env.time keeps moving.
    if (enabled && env.animate) env.repaint.repaint_after(std::chrono::milliseconds(33));
  } else {
    const FittedLine fitted =
        fit_line(env.fonts, FontFamily::proportional, {15, 14, 13.5F, 13, 12.5F, 12}, label, room);
    response.label = centered_label(p, fitted, rect, 1.0F, {0, 0, 0, 170}, look.label);
    response.label_text = fitted.text;
  }
  p.end_premultiplied();
  return response;
}

Response title_bar_button(const UiEnv& env, TitleBarKind kind) {
  // Title-bar buttons are always 30×30 and always enabled.
  const ItemState item = place_item(title_bar_id(kind), {30, 30}, true);
  Response response{item.clicked, item.hovered, item.rect, {}, {}};
  const float t = animate_bool(item.id, item.hovered, title_bar_hover_seconds, env.repaint);
  if (!item.visible) return response;

  Painter p(window_draw_list());
  const TitleBarLook look = title_bar_look(kind, t);
  constexpr float cut = 9.0F;
  if (look.glow) soft_glow(p, item.rect, cut, *look.glow, 5.0F);
  p.fill_octagon_gradient(item.rect, cut, look.body);
  p.stroke_octagon(item.rect, cut, 1.2F, look.border);
  title_bar_icon(p, kind, item.rect.center(), look.icon);
  p.end_premultiplied();
  return response;
}

Response choice_button(const UiEnv& env, std::string_view label, bool selected, float width) {
  const ItemState item = place_item(label, {width, 28}, true);
  Response response{item.clicked, item.hovered, item.rect, {}, {}};
  const float t = animate_bool(item.id, item.hovered, choice_hover_seconds, env.repaint);
  if (!item.visible) return response;

  Painter p(window_draw_list());
  const ButtonLook look = choice_button_look(selected, t);
  p.fill_octagon_gradient(item.rect, 5.0F, look.body);
  p.stroke_octagon(item.rect, 5.0F, look.border_width, look.border);
  const FittedLine fitted =
      fit_line(env.fonts, FontFamily::proportional, {13, 12.5F, 12}, label, item.rect.width() - 10);
  // A drop of 0 with a transparent shadow draws the label without a shadow.
  response.label = centered_label(p, fitted, item.rect, 0, transparent, look.label);
  response.label_text = fitted.text;
  p.end_premultiplied();
  return response;
}

Response link_label(const UiEnv& env, std::string_view text) {
  ImFont* font = env.fonts.get(FontFamily::proportional, 13);
  // The item is sized from the 13 px text, so its rect fits the text exactly.
  const Vec2 size = Painter::text_size(font, text);
  const ItemState item = place_item(text, size, true);
  Response response{item.clicked, item.hovered, item.rect, {}, {}};
  if (!item.visible) return response;
  Painter p(window_draw_list());
  p.text(font, item.rect.min(), {200, 175, 110, 255}, text);
  if (item.hovered) {
    // The underline is placed half a pixel above the bottom so the 1 px line falls on one pixel
    // row.
    p.line({item.rect.left, item.rect.bottom - 0.5F}, {item.rect.right, item.rect.bottom - 0.5F}, 1.0F, theme::gold);
  }
  p.end_premultiplied();
  return response;
}

}  // namespace zu::ui
