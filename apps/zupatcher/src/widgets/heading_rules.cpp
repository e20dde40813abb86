/*
 * Computes the pair of ornamental rules beside a centred heading; each side is two segments on the
 * row's centre line with a 24 px gap around the dot.
 */
#include "widgets/heading_rules.h"

namespace zu::ui {

std::array<HeadingSide, 2> heading_sides(const Rect& row, float text_width) {
  const float cx = row.center().x;
  const float y = row.center().y;
  const float half = text_width * 0.5F + 12.0F;
  const auto side = [y](float outer, float inner) {
    const float mid = (outer + inner) * 0.5F;
    const float toward = inner > outer ? 1.0F : -1.0F;
    // toward makes each segment stop 12 px short of mid from its own side.
    return HeadingSide{{{{{outer, y}, {mid - 12.0F * toward, y}}, {{mid + 12.0F * toward, y}, {inner, y}}}}, {mid, y}};
  };
  return {side(row.left + 8.0F, cx - half - 8.0F), side(row.right - 8.0F, cx + half + 8.0F)};
}

}  // namespace zu::ui
