/*
 * Computes the stacks of grown, chamfered octagons that build a soft glow or a drop shadow around
 * a rectangle.
 */
#include "widgets/layers.h"

#include <algorithm>
#include <cmath>

namespace zu::ui {

std::array<OctagonLayer, 5> soft_glow_layers(const Rect& rect, float cut, GlowColor color, float size) {
  std::array<OctagonLayer, 5> layers{};
  // Index 5 − e stores the largest, faintest layer first; e.g. e = 5 gives alpha (1 −
  // 5/6)·alpha·0.55, e = 1 gives (5/6)·alpha·0.55.
  for (int e = 5; e >= 1; --e) {
    const float d = size * static_cast<float>(e) / 5.0F;
    const Rect grown = rect.expand(d);
    // The cut is capped at half the grown width and height, so opposite chamfers cannot overlap.
    const float c = std::max(0.0F, std::min({0.6F * d + cut, grown.width() * 0.5F, grown.height() * 0.5F}));
    const float alpha = (1.0F - static_cast<float>(e) / 6.0F) * color.alpha * 0.55F;
    const auto a = static_cast<std::uint8_t>(std::clamp(std::trunc(alpha), 0.0F, 255.0F));
    layers[static_cast<std::size_t>(5 - e)] = {grown, c, straight_to_premultiplied({color.r, color.g, color.b, a})};
  }
  return layers;
}

std::array<OctagonLayer, 6> drop_shadow_layers(const Rect& rect, float cut) {
  std::array<OctagonLayer, 6> layers{};
  for (int k = 0; k < 6; ++k) {
    const float d = 2.0F + 2.5F * static_cast<float>(k);
    const Rect grown = rect.translate(0, 6).expand(d);
    const float c = std::min({d / 2.0F + cut, grown.width() * 0.5F, grown.height() * 0.5F});
    layers[static_cast<std::size_t>(k)] = {grown, c, {0, 0, 0, static_cast<std::uint8_t>(34 - 5 * k)}};
  }
  return layers;
}

}  // namespace zu::ui
