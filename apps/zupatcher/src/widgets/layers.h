// The stacked octagons behind soft glows and drop shadows.
#pragma once

#include <array>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace zu::ui {

struct OctagonLayer {
  Rect rect;
  float cut = 0;
  Rgba fill;  // premultiplied
};

// A glow colour before premultiplication: straight rgb and a fractional alpha.
struct GlowColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  float alpha = 0;
};

// Five layers, outermost (e = 5) first: rect grown by size·e/5, cut
// max(0, min(0.6·d + c, half the grown size)), alpha (1 − e/6)·alpha·0.55
// (truncated) over the glow's rgb, premultiplied.
std::array<OctagonLayer, 5> soft_glow_layers(const Rect& rect, float cut, GlowColor color, float size);

// Six black layers k = 0…5: rect moved 6 down and grown by 2 + 2.5k, cut
// min(d/2 + c, half the grown size), alpha 34 − 5k.
std::array<OctagonLayer, 6> drop_shadow_layers(const Rect& rect, float cut);

}  // namespace zu::ui
