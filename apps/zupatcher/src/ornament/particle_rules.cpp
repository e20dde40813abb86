/*
 * Derives each mote's position, size and opacity from its index and the clock alone. A per-index
 * hash feeds noise values that pick its speed, phase, column, twinkle rate and radius, so mote()
 * can be called in any order on any frame.
 */
#include "ornament/particle_rules.h"

#include <algorithm>
#include <cmath>

namespace zu::ui {
namespace {

// The absolute value keeps the fraction in 0…1 even when x is negative.
float fract(float x) { return std::abs(x - std::trunc(x)); }

// A pseudo-random value in 0…1 from the mote's hash and a per-quantity factor.
float noise(float h, float k) { return fract(0.5F + 0.5F * std::sin(k * h)); }

}  // namespace

Mote mote(int n, const Rect& w, float time) {
  const auto nf = static_cast<float>(n);
  const float h = std::sin(12.9898F * nf) * 43758.547F;
  const float travel = w.height() + 14.0F;
  const float period = travel / (10.0F + 22.0F * noise(h, 1.3F));
  const float phase = noise(h, 2.1F);
  // p is the mote's share of its current climb, and phase shifts each mote's start. Example: a
  // 600-px window gives travel 614, and at a speed of 10 px per time unit the period is 61.4.
  const float p = std::fmod(period * phase + time, period) / period;
  const float base_x = w.left + 13.0F + noise(h, 3.7F) * (w.width() - 26.0F);
  const float sway = 14.0F * std::sin(nf + 0.6F * time);
  const float twinkle = 0.55F + 0.45F * std::sin(nf + time * (1.5F + 2.0F * noise(h, 5.1F)));
  // Fades in over the first quarter of the climb and out over the last third: p = 0.1 gives 0.4, p
  // = 0.5 gives 1, p = 0.9 gives 0.3.
  const float fade = std::min(1.0F, 4.0F * p) * std::min(1.0F, 3.0F * (1.0F - p));
  const float radius = 0.8F + 1.6F * noise(h, 7.3F);
  const auto alpha = static_cast<std::uint8_t>(std::trunc(std::clamp(150.0F * twinkle * fade, 0.0F, 255.0F)));
  // At p = 0 the centre is 7 px below the window bottom, and at p = 1 it is 7 px above the top.
  return {{base_x + sway, w.bottom + 7.0F - p * travel}, radius, alpha, p};
}

Rgba mote_halo_color(std::uint8_t alpha) {
  // Integer scaling: alpha 255 gives 255·171/1024 = 42, and any alpha below 6 gives 0.
  return straight_to_premultiplied({241, 208, 120, static_cast<std::uint8_t>(alpha * 171 / 1024)});
}

Rgba mote_core_color(std::uint8_t alpha) { return straight_to_premultiplied({255, 232, 160, alpha}); }

}  // namespace zu::ui
