/*
 * Computes the point geometry of the corner flourish and the crown without drawing anything. The
 * crown's points are fixed offsets from (cx, t), and sx and sy scale the flourish along each axis.
 */
#include "widgets/emblem_rules.h"

#include <cmath>
#include <numbers>

namespace zu::ui {

CornerShape corner_ornament(Vec2 c, float sx, float sy, float size) {
  CornerShape shape;
  shape.arm_ends = {c + Vec2{sx * size, 0}, c + Vec2{0, sy * size}};
  const std::array<Vec2, 2> units = {Vec2{sx, 0}, Vec2{0, sy}};
  const std::array<Vec2, 2> inward = {Vec2{0, sy}, Vec2{sx, 0}};
  for (std::size_t arm = 0; arm < 2; ++arm) {
    for (std::size_t j = 0; j < 9; ++j) {
      const float a = static_cast<float>(j) * std::numbers::pi_v<float> / 8.0F;
      // As j goes from 0 to 8, a goes from 0 to π. Each point moves back 5a/π along the arm and
      // out 4·sin a inwards. At j = 4 it is 2.5 back and 4 inwards.
      shape.curls[arm][j] =
          shape.arm_ends[arm] - units[arm] * (5.0F * a / std::numbers::pi_v<float>)+inward[arm] * (4.0F * std::sin(a));
    }
  }
  // The gem sits 7 units from the corner along both axes.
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
  // The balls sit on the first vertex of each spike, which is its tip.
  s.balls = {s.spikes[0][0], s.spikes[1][0], s.spikes[2][0]};
  return s;
}

}  // namespace zu::ui
