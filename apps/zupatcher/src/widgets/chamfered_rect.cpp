/*
 * Builds the cut-corner octagon. The requested cut is clamped first, so the two cuts on any side
 * never cross each other.
 */
#include "widgets/chamfered_rect.h"

#include <algorithm>

namespace zu::ui {

float chamfer_cut(const Rect& rect, float c) {
  // Example: a 40×20 rect with c = 15 gives k = 10, so both ends of each short side become a
  // single point.
  return std::max(0.0F, std::min({c, rect.width() * 0.5F, rect.height() * 0.5F}));
}

std::array<Vec2, 8> chamfered_rect(const Rect& r, float c) {
  const float k = chamfer_cut(r, c);
  return {{{r.left + k, r.top},
           {r.right - k, r.top},
           {r.right, r.top + k},
           {r.right, r.bottom - k},
           {r.right - k, r.bottom},
           {r.left + k, r.bottom},
           {r.left, r.bottom - k},
           {r.left, r.top + k}}};
}

}  // namespace zu::ui
