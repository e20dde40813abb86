/*
 * Paints the window frame in layers: the three outlines, then the four flourishes, then the four
 * gems, so the gems lie over the outlines' corner cuts.
 */
#include "ornament/ornaments.h"

namespace zu::ui {

void draw_window_frame(Painter& painter, const Rect& window) {
  for (const auto& o : window_frame_outlines(window)) painter.stroke_octagon(o.rect, o.cut, o.width, o.color);
  // Each flourish is 40 px, mirrored by its sx and sy so it points into the window.
  for (const auto& c : window_frame_corners(window)) draw_corner_ornament(painter, c.corner, c.sx, c.sy, 40.0F);
  for (const auto g : window_frame_gems(window)) draw_gem(painter, g, 3.6F, 4.5F, {{200, 45, 58, 255}});
}

}  // namespace zu::ui
