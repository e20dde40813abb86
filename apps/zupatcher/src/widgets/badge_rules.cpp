/*
 * Picks the status pill's colours per status and computes the animated halo of its status dot.
 * look turns top and bottom colours into a three-stop body whose middle is their halfway blend.
 */
#include "widgets/badge_rules.h"

#include <cmath>

#include "widgets/palette.h"

namespace zu::ui {
namespace {

BadgeLook look(Rgba top, Rgba bottom, Rgba border, Rgba dot, Rgba text) {
  return {{top, lerp_color(top, bottom, 0.5F), bottom}, border, dot, text};
}

}  // namespace

BadgeLook badge_look(BadgeKind kind) {
  switch (kind) {
    // Disabled gets a value-initialized look, which the pill does not draw.
    case BadgeKind::disabled: return {};
    case BadgeKind::online:
      return look(from_straight(22, 82, 46, 230), from_straight(10, 44, 24, 235), from_straight(120, 220, 150, 200),
                  {80, 220, 130, 255}, {234, 255, 223, 255});
    case BadgeKind::offline:
      return look(from_straight(96, 26, 32, 230), from_straight(52, 12, 16, 235), from_straight(210, 120, 110, 200),
                  {230, 90, 80, 255}, theme::cream);
    case BadgeKind::checking:
      return look(from_straight(70, 58, 26, 230), from_straight(40, 32, 14, 235), from_straight(220, 190, 110, 200),
                  theme::gold, theme::cream);
  }
  return {};
}

BadgePulse badge_pulse(const Rect& rect, Rgba dot, float time) {
  // At time 0, q is 0.5, so the halo radius is 6.25 and the dot colour is scaled by 0.24. q swings
  // between 0 and 1, which gives radius 5 to 7.5.
  const float q = 0.5F + 0.5F * std::sin(2.4F * time);
  return {{rect.left + 14.0F, rect.center().y}, 5.0F + 2.5F * q, multiply(dot, 0.18F + 0.12F * q), 3.4F};
}

}  // namespace zu::ui
