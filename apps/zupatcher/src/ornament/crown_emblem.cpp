/*
 * Draws the crown emblem in two passes. First, a semi-transparent black copy of every part,
 * shifted 1.6 px down, forms a drop shadow. Then the parts are drawn in place. The spikes and band
 * share one gold gradient spanning the crown's gradient box, so the shades line up across them.
 * The shapes come from crown_emblem; here they are only painted.
 */
#include "ornament/ornaments.h"
#include "widgets/gradient.h"

namespace zu::ui {
namespace {

template <std::size_t N>
std::array<Vec2, N> shifted(const std::array<Vec2, N>& points, float dy) {
  std::array<Vec2, N> out = points;
  for (auto& p : out) p.y += dy;
  return out;
}

// The rectangle's corners in order around it: top-left, top-right, bottom-right, bottom-left, as
// the fill and the closed rim stroke use them.
std::array<Vec2, 4> corners(const Rect& r) { return {{r.min(), {r.right, r.top}, r.max(), {r.left, r.bottom}}}; }

}  // namespace

void draw_crown_emblem(Painter& painter, float cx, float top) {
  const CrownShape crown = crown_emblem(cx, top);
  constexpr Rgba shadow{0, 0, 0, 150};
  constexpr float drop = 1.6F;
  for (const auto& spike : crown.spikes) painter.fill_convex(shifted(spike, drop), shadow);
  painter.fill_convex(shifted(crown.band, drop), shadow);
  painter.fill_convex(corners(crown.rim.translate(0, drop)), shadow);
  for (const auto j : crown.jewels) painter.fill_circle(j + Vec2{0, drop}, crown.jewel_radius, shadow);
  for (const auto b : crown.balls) painter.fill_circle(b + Vec2{0, drop}, crown.ball_radius, shadow);

  const Gradient gold{{241, 208, 120, 255}, {202, 168, 74, 255}, {160, 125, 48, 255}};
  const Rect& box = crown.gradient_box;
  for (const auto& spike : crown.spikes) painter.fill_gradient(spike, gold, box.top, box.height());
  painter.fill_gradient(crown.band, gold, box.top, box.height());
  painter.fill_convex(corners(crown.rim), {160, 125, 48, 255});
  painter.stroke_polyline(corners(crown.rim), true, 0.8F, {241, 208, 120, 255});
  for (std::size_t i = 0; i < crown.jewels.size(); ++i) {
    // jewel_colors is indexed in step with jewels.
    painter.fill_circle(crown.jewels[i], crown.jewel_radius, crown.jewel_colors[i]);
  }
  for (const auto b : crown.balls) painter.fill_circle(b, crown.ball_radius, {241, 208, 120, 255});
}

}  // namespace zu::ui
