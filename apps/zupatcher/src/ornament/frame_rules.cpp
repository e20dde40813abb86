#include "ornament/frame_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ornament/background_rules.h"

namespace zu::ui {

std::array<FrameOutline, 3> window_frame_outlines(const Rect& w) {
  const auto outline = [&w](float inset, float cut, float width, Rgba color) {
    const Rect r = w.shrink(inset);
    return FrameOutline{r, std::max(0.0F, std::min({cut, r.width() * 0.5F, r.height() * 0.5F})), width, color};
  };
  return {outline(1.0F, 26.0F, 2.2F, {202, 168, 74, 255}), outline(3.5F, 24.0F, 0.8F, {145, 125, 72, 153}),
          outline(8.0F, 21.0F, 0.7F, {112, 88, 34, 179})};
}

std::array<CornerPlacement, 4> window_frame_corners(const Rect& w) {
  constexpr float d = 25.7F;
  return {{{{w.left + d, w.top + d}, 1, 1},
           {{w.right - d, w.top + d}, -1, 1},
           {{w.left + d, w.bottom - d}, 1, -1},
           {{w.right - d, w.bottom - d}, -1, -1}}};
}

std::array<Vec2, 4> window_frame_gems(const Rect& w) {
  constexpr float h = window_cut / 2.0F;
  return {{{w.left + h, w.top + h}, {w.right - h, w.top + h}, {w.left + h, w.bottom - h}, {w.right - h, w.bottom - h}}};
}

CornerShape corner_ornament(Vec2 c, float sx, float sy, float size) {
  CornerShape shape;
  shape.arm_ends = {c + Vec2{sx * size, 0}, c + Vec2{0, sy * size}};
  const std::array<Vec2, 2> units = {Vec2{sx, 0}, Vec2{0, sy}};
  const std::array<Vec2, 2> inward = {Vec2{0, sy}, Vec2{sx, 0}};
  for (std::size_t arm = 0; arm < 2; ++arm) {
    for (std::size_t j = 0; j < 9; ++j) {
      const float a = static_cast<float>(j) * std::numbers::pi_v<float> / 8.0F;
      shape.curls[arm][j] =
          shape.arm_ends[arm] - units[arm] * (5.0F * a / std::numbers::pi_v<float>)+inward[arm] * (4.0F * std::sin(a));
    }
  }
  shape.gem = c + Vec2{7.0F * sx, 7.0F * sy};
  return shape;
}

CrownShape crown_emblem(float cx, float t) {
  CrownShape s;
  using Triangle = std::array<Vec2, 3>;
  s.spikes = {Triangle{{{cx - 22.0F, t - 14.44F}, {cx - 8.0F, t - 6.004F}, {cx - 20.0F, t - 6.004F}}},
              Triangle{{{cx, t - 20.888F}, {cx + 8.0F, t - 6.004F}, {cx - 8.0F, t - 6.004F}}},
              Triangle{{{cx + 22.0F, t - 14.44F}, {cx + 20.0F, t - 6.004F}, {cx + 8.0F, t - 6.004F}}}};
  s.band = {{{cx - 18.4F, t - 0.8F}, {cx - 20.0F, t - 6.504F}, {cx + 20.0F, t - 6.504F}, {cx + 18.4F, t - 0.8F}}};
  s.rim = {cx - 20.0F, t - 0.8F, cx + 20.0F, t + 4.16F};
  s.gradient_box = {cx - 20.0F, t - 19.4F, cx + 20.0F, t + 4.16F};
  s.jewels = {{{cx - 11.2F, t + 1.68F}, {cx, t + 1.68F}, {cx + 11.2F, t + 1.68F}}};
  s.jewel_colors = {{{60, 120, 210, 255}, {200, 44, 58, 255}, {60, 120, 210, 255}}};
  s.balls = {s.spikes[0][0], s.spikes[1][0], s.spikes[2][0]};
  return s;
}

Rgba medallion_accent(StatusCategory category) {
  switch (category) {
    case StatusCategory::ready: return {80, 220, 130, 255};
    case StatusCategory::working: return {110, 165, 255, 255};
    case StatusCategory::problem: return {240, 96, 86, 255};
    case StatusCategory::checking: return {241, 208, 120, 255};
  }
  return {};
}

Rgba medallion_halo(Rgba a) {
  const auto k = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 0.12F)); };
  return {k(a.r), k(a.g), k(a.b), 31};
}

Rgba medallion_inner_ring(Rgba a) {
  const auto k = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * 0.7F)); };
  return {k(a.r), k(a.g), k(a.b), 179};
}

std::array<Vec2, 21> medallion_arc(Vec2 center, float time) {
  std::array<Vec2, 21> points{};
  const float theta0 = 4.0F * time;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const float a = theta0 + static_cast<float>(k) * 0.21991149F;
    points[k] = center + Vec2{10.56F * std::cos(a), 10.56F * std::sin(a)};
  }
  return points;
}

}  // namespace zu::ui
