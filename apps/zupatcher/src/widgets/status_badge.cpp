/*
 * Sizes and paints the status badge: a gradient octagon with a border, a pulsing dot with a halo
 * from badge_pulse, and its label in the 12.5 proportional font, asking for repaints while
 * animating.
 */
#include <algorithm>
#include <cmath>

#include "widgets/fonts.h"
#include "widgets/widgets.h"

namespace zu::ui {

float status_badge_width(const FontSet& fonts, std::string_view text) {
  const float text_width = Painter::text_size(fonts.get(FontFamily::proportional, 12.5F), text).x;
  // 24 px for the dot, the text and 10 px of padding, rounded up, never below 104; e.g. text 50 px
  // wide gives 104, text 80 px wide gives 114.
  return std::max(104.0F, std::ceil(24.0F + text_width + 10.0F));
}

void status_badge(Painter& p, const UiEnv& env, const Rect& rect, BadgeKind kind, std::string_view text) {
  if (kind == BadgeKind::disabled) return;
  const BadgeLook look = badge_look(kind);
  constexpr float cut = 6.0F;
  p.fill_octagon_gradient(rect, cut, look.body);
  p.stroke_octagon(rect, cut, 1.0F, look.border);
  const BadgePulse pulse = badge_pulse(rect, look.dot, env.time);
  p.fill_circle(pulse.center, pulse.halo_radius, pulse.halo);
  p.fill_circle(pulse.center, pulse.dot_radius, look.dot);
  ImFont* font = env.fonts.get(FontFamily::proportional, 12.5F);
  const Vec2 size = Painter::text_size(font, text);
  p.text(font, {rect.left + 24.0F, std::round(rect.center().y - size.y * 0.5F)}, look.text, text);
  p.end_premultiplied();
  if (env.animate) env.repaint.repaint_after(std::chrono::milliseconds(40));
}

}  // namespace zu::ui
