/*
 * Computes the geometry and colours of the window frame's ornaments: three nested cut-corner
 * outlines, four mirrored corner pieces, four corner gems, and the status medallion's colours and
 * turning arc. Every result is plain arithmetic on the window rectangle, a status category or a
 * time value.
 */
#include "ornament/frame_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ornament/background_rules.h"
#include "widgets/palette.h"

namespace zu::ui {

std::array<FrameOutline, 3> window_frame_outlines(const Rect& w) {
  const auto outline = [&w](float inset, float cut, float width, Rgba color) {
    const Rect r = w.shrink(inset);
    // The cut is capped at half the shrunk rectangle's smaller side, so small windows still give a
    // valid shape; e.g. a shrunk rectangle 24 high gets a cut of min(21, 12) = 12.
    return FrameOutline{r, std::max(0.0F, std::min({cut, r.width() * 0.5F, r.height() * 0.5F})), width, color};
  };
  return {outline(1.0F, 26.0F, 2.2F, theme::gold_mid), outline(3.5F, 24.0F, 0.8F, {145, 125, 72, 153}),
          outline(8.0F, 21.0F, 0.7F, {112, 88, 34, 179})};
}

std::array<CornerPlacement, 4> window_frame_corners(const Rect& w) {
  constexpr float d = 25.7F;
  // The two integers mirror each corner piece: 1 at the left or top, −1 at the right or bottom.
  return {{{{w.left + d, w.top + d}, 1, 1},
           {{w.right - d, w.top + d}, -1, 1},
           {{w.left + d, w.bottom - d}, 1, -1},
           {{w.right - d, w.bottom - d}, -1, -1}}};
}

std::array<Vec2, 4> window_frame_gems(const Rect& w) {
  // The gems sit half a cut in, 13 px from both edges at each corner.
  constexpr float h = window_cut / 2.0F;
  return {{{w.left + h, w.top + h}, {w.right - h, w.top + h}, {w.left + h, w.bottom - h}, {w.right - h, w.bottom - h}}};
}

Rgba medallion_accent(StatusCategory category) {
  switch (category) {
    case StatusCategory::ready: return {80, 220, 130, 255};
    case StatusCategory::working: return {110, 165, 255, 255};
    case StatusCategory::problem: return {240, 96, 86, 255};
    case StatusCategory::checking: return theme::gold;
  }
  // Reached only for a value outside the enum; it gives a default colour.
  return {};
}

Rgba medallion_halo(Rgba a) {
  // The halo is 12 % of each channel at alpha 31; e.g. 240 gives lround(28.8) = 29.
  const auto k = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 0.12F)); };
  return {k(a.r), k(a.g), k(a.b), 31};
}

Rgba medallion_inner_ring(Rgba a) {
  // The inner ring is 70 % of each channel at alpha 179; e.g. 240 gives 168.
  const auto k = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 0.7F)); };
  return {k(a.r), k(a.g), k(a.b), 179};
}

std::array<Vec2, 21> medallion_arc(Vec2 center, float time) {
  std::array<Vec2, 21> points{};
  const float theta0 = 4.0F * time;
  for (std::size_t k = 0; k < points.size(); ++k) {
    // 0.21991149 is 0.07π rad, so the 21 points span 1.4π (252°) on a radius of 10.56. The start
    // turns 4 rad per unit of time.
    const float a = theta0 + static_cast<float>(k) * 0.21991149F;
    points[k] = center + Vec2{10.56F * std::cos(a), 10.56F * std::sin(a)};
  }
  return points;
}

}  // namespace zu::ui
