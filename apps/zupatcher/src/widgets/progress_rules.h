// Geometry and colours of the progress bar: the track, the blue-to-gold fill,
// the moving shimmer band and the leading gem.
#pragma once

#include <optional>

#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/gradient.h"

namespace zu::ui {

inline constexpr float progress_bar_height = 14.0F;

Gradient progress_track_gradient();

struct ProgressFill {
  Rect inner;  // the track inset by 2.5: the whole span the fill can cover
  Rect fill;   // the filled part, at least as wide as it is high
  float cut = 0;
};

// None when the fraction is 0.004 or less; a fraction above 1 counts as 1.
std::optional<ProgressFill> progress_fill(const Rect& track, float fraction);

// The fill's vertex colour at (x, y): blue to gold along the whole inner
// track, lightened by a quarter towards the fill's top.
Rgba progress_fill_color(const ProgressFill& fill, Vec2 p);

struct ShimmerBand {
  Rect rect;  // full fill height, clipped to the fill
  float center = 0;
};
// The band centred at N = inner left − 30 + (fill width + 60)·fract(0.6·time),
// ±24 px, clipped to the fill; none when it is 1 px wide or less.
std::optional<ShimmerBand> shimmer_band(const ProgressFill& fill, float time);

// White with alpha trunc(110·(1 − min(|x − N|/24, 1))), premultiplied.
Rgba shimmer_color(const ShimmerBand& band, float x);

}  // namespace zu::ui
