// The ornamental rules beside a section heading.
#pragma once

#include <array>

#include "widgets/geometry.h"

namespace zu::ui {

struct Segment {
  Vec2 from;
  Vec2 to;
};

// One side of the heading: two line pieces either side of a dot.
struct HeadingSide {
  std::array<Segment, 2> lines;
  Vec2 dot;
};

// Both sides for a row and a text of width text_width centred in it. Each
// side spans from the row edge + 8 to the text edge − 8 (text edge = centre ∓
// (half text width + 12)); the lines stop 12 px short of the span's midpoint,
// where the dot sits.
std::array<HeadingSide, 2> heading_sides(const Rect& row, float text_width);

}  // namespace zu::ui
