// The rising golden motes: 38 of them, each fully determined by its number and
// the clock, so nothing is stored between frames.
#pragma once

#include <cstdint>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace zu::ui {

inline constexpr int mote_count = 38;

struct Mote {
  Vec2 center;
  float radius = 0;
  std::uint8_t alpha = 0;
  float progress = 0;  // 0 at the bottom, 1 at the top of its travel
};

Mote mote(int n, const Rect& window, float time);

// Halo (radius 2.6·r, transparent below alpha 6) and core colours.
Rgba mote_halo_color(std::uint8_t alpha);
Rgba mote_core_color(std::uint8_t alpha);
inline constexpr float mote_halo_scale = 2.6F;

}  // namespace zu::ui
