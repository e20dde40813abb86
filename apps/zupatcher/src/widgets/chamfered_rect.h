// The cut-corner octagon every panel, button and frame is made of.
#pragma once

#include <array>

#include "widgets/geometry.h"

namespace zu::ui {

// The cut actually used for `rect`: c limited to half the width and height,
// never below 0.
float chamfer_cut(const Rect& rect, float c);

// The eight corners of rect with its corners cut at 45° by chamfer_cut(rect,
// c), clockwise on screen from the left end of the top edge.
std::array<Vec2, 8> chamfered_rect(const Rect& rect, float c);

}  // namespace zu::ui
