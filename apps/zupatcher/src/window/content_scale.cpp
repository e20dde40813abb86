/*
 * Small conversions between the layout's logical pixels and the window's physical pixels at a
 * given content scale.
 */
#include "window/content_scale.h"

#include <algorithm>
#include <cmath>

namespace zu::ui {

float usable_content_scale(float reported) { return std::isfinite(reported) && reported > 0 ? reported : 1.0F; }

PhysicalSize to_physical(Vec2 logical, float scale) {
  return {static_cast<int>(std::lround(logical.x * scale)), static_cast<int>(std::lround(logical.y * scale))};
}

PhysicalSize to_physical_at_least(Vec2 logical, float scale) {
  // A product a rounding error above a whole number is that number.
  const auto up = [](float v) { return static_cast<int>(std::ceil(v - 1e-3F)); };
  // At scale 1.5, a logical 333.4 is 500.1 physical and becomes 501, while a product of 1000.0002
  // becomes 1000.
  return {up(logical.x * scale), up(logical.y * scale)};
}

Vec2 fit_to_work_area(Vec2 logical, float scale, Vec2 work_area, Vec2 minimum) {
  Vec2 out = logical;
  if (work_area.x > 0 && work_area.y > 0) {
    // 1280×720 at scale 1.5 is 1920×1080 physical; in a 1600×900 work area the shrink is 0.833,
    // which gives about 1067×600 logical.
    const float shrink = std::min({1.0F, work_area.x / (logical.x * scale), work_area.y / (logical.y * scale)});
    out = {logical.x * shrink, logical.y * shrink};
  }
  return {std::max(out.x, minimum.x), std::max(out.y, minimum.y)};
}

}  // namespace zu::ui
