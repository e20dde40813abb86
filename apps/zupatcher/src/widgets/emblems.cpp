/*
 * Paints the emblems whose geometry emblem_rules computes. A corner ornament is two arms, two
 * curls and a gem. A gem is a filled diamond with an outline and a highlight dot. The crown is
 * drawn in two passes: first a shadow of every part, then the gold parts over it.
 */
#include "widgets/emblems.h"

#include <array>

#include "widgets/emblem_rules.h"
#include "widgets/gradient.h"

namespace zu::ui {

namespace {

template <std::size_t N>
std::array<Vec2, N> shifted(const std::array<Vec2, N>& points, float dy) {
  // These copies are moved down only for the shadow pass of the crown.
  std::array<Vec2, N> out = points;
  for (auto& p : out) p.y += dy;
  return out;
}

// The corners run top-left, top-right, bottom-right, bottom-left, which is clockwise on screen.
std::array<Vec2, 4> corners(const Rect& r) { return {{r.min(), {r.right, r.top}, r.max(), {r.left, r.bottom}}}; }

}  // namespace

void draw_corner_ornament(Painter& painter, Vec2 corner, float sx, float sy, float size) {
  const CornerShape shape = corner_ornament(corner, sx, sy, size);
  for (const auto end : shape.arm_ends) painter.line(corner, end, 1.3F, theme::gold_mid);
  for (const auto& curl : shape.curls) painter.stroke_polyline(curl, false, 0.8F, {141, 118, 52, 179});
  draw_gem(painter, shape.gem, 2.56F, 3.2F, {theme::gold_mid});
}

void draw_gem(Painter& painter, Vec2 c, float hw, float hh, const GemStyle& style) {
  // The diamond's points are its top, right, bottom and left tips.
  const std::array<Vec2, 4> points = {{{c.x, c.y - hh}, {c.x + hw, c.y}, {c.x, c.y + hh}, {c.x - hw, c.y}}};
  painter.fill_convex(points, style.fill);
  painter.stroke_polyline(points, true, style.outline_width, style.outline);
  // With hw = 3.6 and hh = 4.5, the highlight has radius 0.99 and sits at (−0.9, −1.575) from the
  // centre.
  painter.fill_circle(c + Vec2{-0.25F * hw, -0.35F * hh}, 0.22F * hh, {213, 213, 213, 170});
}

void draw_crown_emblem(Painter& painter, float cx, float top) {
  const CrownShape crown = crown_emblem(cx, top);
  constexpr Rgba shadow{0, 0, 0, 150};
  constexpr float drop = 1.6F;
  // Every shadow part is drawn 1.6 px lower than its gold part, so the gold pass leaves only a
  // dark lower edge showing.
  for (const auto& spike : crown.spikes) painter.fill_convex(shifted(spike, drop), shadow);
  painter.fill_convex(shifted(crown.band, drop), shadow);
  painter.fill_convex(corners(crown.rim.translate(0, drop)), shadow);
  for (const auto j : crown.jewels) painter.fill_circle(j + Vec2{0, drop}, crown.jewel_radius, shadow);
  for (const auto b : crown.balls) painter.fill_circle(b + Vec2{0, drop}, crown.ball_radius, shadow);

  const Gradient gold{theme::gold, theme::gold_mid, theme::gold_dark};
  const Rect& box = crown.gradient_box;
  // The spikes and the band all use the same gradient_box, so the gold shading runs on across the
  // pieces instead of restarting in each shape.
  for (const auto& spike : crown.spikes) painter.fill_gradient(spike, gold, box.top, box.height());
  painter.fill_gradient(crown.band, gold, box.top, box.height());
  painter.fill_convex(corners(crown.rim), theme::gold_dark);
  painter.stroke_polyline(corners(crown.rim), true, 0.8F, theme::gold);
  for (std::size_t i = 0; i < crown.jewels.size(); ++i) {
    painter.fill_circle(crown.jewels[i], crown.jewel_radius, crown.jewel_colors[i]);
  }
  for (const auto b : crown.balls) painter.fill_circle(b, crown.ball_radius, theme::gold);
}

}  // namespace zu::ui
