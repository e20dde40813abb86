#include "ornament/ornaments.h"

namespace zu::ui {

void draw_window_frame(Painter& painter, const Rect& window) {
  for (const auto& o : window_frame_outlines(window)) painter.stroke_octagon(o.rect, o.cut, o.width, o.color);
  for (const auto& c : window_frame_corners(window)) draw_corner_ornament(painter, c.corner, c.sx, c.sy, 40.0F);
  for (const auto g : window_frame_gems(window)) draw_gem(painter, g, 3.6F, 4.5F, {{200, 45, 58, 255}});
}

void draw_corner_ornament(Painter& painter, Vec2 corner, float sx, float sy, float size) {
  const CornerShape shape = corner_ornament(corner, sx, sy, size);
  for (const auto end : shape.arm_ends) painter.line(corner, end, 1.3F, {202, 168, 74, 255});
  for (const auto& curl : shape.curls) painter.stroke_polyline(curl, false, 0.8F, {141, 118, 52, 179});
  draw_gem(painter, shape.gem, 2.56F, 3.2F, {{202, 168, 74, 255}});
}

void draw_gem(Painter& painter, Vec2 c, float hw, float hh, const GemStyle& style) {
  const std::array<Vec2, 4> points = {{{c.x, c.y - hh}, {c.x + hw, c.y}, {c.x, c.y + hh}, {c.x - hw, c.y}}};
  painter.fill_convex(points, style.fill);
  painter.stroke_polyline(points, true, style.outline_width, style.outline);
  painter.fill_circle(c + Vec2{-0.25F * hw, -0.35F * hh}, 0.22F * hh, {213, 213, 213, 170});
}

}  // namespace zu::ui
