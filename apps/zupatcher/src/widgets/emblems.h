// The small gold emblems drawn by the panels, the buttons and the window
// frame: gems, corner flourishes and the crown.
#pragma once

#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/painter.h"
#include "widgets/palette.h"

namespace zu::ui {

void draw_corner_ornament(Painter& painter, Vec2 corner, float sx, float sy, float size);

struct GemStyle {
  Rgba fill;
  Rgba outline = theme::gold;
  float outline_width = 0.9F;
};
void draw_gem(Painter& painter, Vec2 center, float half_width, float half_height, const GemStyle& style);

// The crown over a panel's top edge (cx, top).
void draw_crown_emblem(Painter& painter, float cx, float top);

}  // namespace zu::ui
