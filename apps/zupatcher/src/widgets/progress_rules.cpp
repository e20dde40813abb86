/*
 * Computes the progress bar's geometry and vertex colours as plain functions of the track rect,
 * the fraction and the time; progress_fill yields the ProgressFill that both the colour and the
 * shimmer functions read.
 */
#include "widgets/progress_rules.h"

#include <algorithm>
#include <cmath>

namespace zu::ui {
namespace {

// Rounds to nearest and clamps to 0…255 before narrowing, so sums out of range cannot wrap.
std::uint8_t round_channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Gradient progress_track_gradient() {
  return {straight_to_premultiplied({2, 4, 10, 235}), straight_to_premultiplied({10, 14, 26, 235}),
          straight_to_premultiplied({18, 24, 40, 235})};
}

std::optional<ProgressFill> progress_fill(const Rect& track, float fraction) {
  const float f = std::min(fraction, 1.0F);
  // Written as !(f > …) so a NaN fraction also gives no fill.
  if (!(f > 0.004F)) return std::nullopt;
  const Rect inner = track.shrink(2.5F);
  // The fill is never narrower than it is high; e.g. f = 0.01 on a 300 × 9 inner track gives width
  // 9 rather than 3.
  const float width = std::max(f * inner.width(), inner.height());
  const Rect fill{inner.left, inner.top, inner.left + width, inner.bottom};
  return ProgressFill{inner, fill, std::min(inner.height() / 2.0F, width / 2.0F)};
}

Rgba progress_fill_color(const ProgressFill& fill, Vec2 p) {
  // Colour follows x across the whole inner track, not the fill, so a point keeps its colour as
  // the fill grows; both ramps meet at s = 0.6 with (70, 130, 220).
  const float s = std::clamp((p.x - fill.inner.left) / fill.inner.width(), 0.0F, 1.0F);
  Rgba base;
  if (s < 0.6F) {
    const float k = s / 0.6F;
    base = {round_channel(28 + 42 * k), round_channel(64 + 66 * k), round_channel(140 + 80 * k), 255};
  } else {
    const float v = (s - 0.6F) / 0.4F;
    base = {round_channel(70 + 166 * v), round_channel(130 + 66 * v), round_channel(220 - 124 * v), 255};
  }
  const float w = std::clamp((p.y - fill.fill.top) / fill.fill.height(), 0.0F, 1.0F);
  // Blends from the quarter-lightened colour at the fill's top to the plain base colour at its
  // bottom.
  return lerp_color(lerp_color(base, white, 0.25F), base, w);
}

std::optional<ShimmerBand> shimmer_band(const ProgressFill& fill, float time) {
  const float phase = 0.6F * time;
  // Fractional part of 0.6·time, so one pass takes 1/0.6 ≈ 1.67 s; abs keeps it in 0…1 for
  // negative time.
  const float fract = std::abs(phase - std::trunc(phase));
  // The centre travels from 30 px before the inner left edge to 30 px past the fill's right edge,
  // so the band enters and leaves gradually.
  const float n = fill.inner.left - 30.0F + (fill.fill.width() + 60.0F) * fract;
  const float left = std::max(n - 24.0F, fill.fill.left);
  const float right = std::min(n + 24.0F, fill.fill.right);
  if (right - left <= 1.0F) return std::nullopt;
  return ShimmerBand{{left, fill.fill.top, right, fill.fill.bottom}, n};
}

Rgba shimmer_color(const ShimmerBand& band, float x) {
  // Alpha peaks at 110 at the centre and falls linearly to 0 at 24 px away.
  const float k = 110.0F * (1.0F - std::min(std::abs(x - band.center) / 24.0F, 1.0F));
  return straight_to_premultiplied({255, 255, 255, static_cast<std::uint8_t>(std::trunc(k))});
}

}  // namespace zu::ui
