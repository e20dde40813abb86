// Geometry of the small gold emblems the panels, buttons and the window frame
// share: the corner flourish and the crown.
#pragma once

#include <array>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace zu::ui {

// A corner flourish: the two arms and the curls at their outer ends (nine
// points each, running back 5 px along the arm and bulging 4 px inwards).
struct CornerShape {
  std::array<Vec2, 2> arm_ends;
  std::array<std::array<Vec2, 9>, 2> curls;
  Vec2 gem;
};
CornerShape corner_ornament(Vec2 corner, float sx, float sy, float size);

// The crown over a panel's top edge at y = top, centred at cx.
struct CrownShape {
  std::array<std::array<Vec2, 3>, 3> spikes;  // left, middle, right
  std::array<Vec2, 4> band;
  Rect rim;
  Rect gradient_box;  // the reference box of the gold gradient
  std::array<Vec2, 3> jewels;
  float jewel_radius = 1.736F;
  std::array<Rgba, 3> jewel_colors;
  std::array<Vec2, 3> balls;  // the spike tips
  float ball_radius = 1.984F;
};
CrownShape crown_emblem(float cx, float top);

}  // namespace zu::ui
