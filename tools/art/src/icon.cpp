/*
 * Paints the 256-pixel window icon in layers, each composited over the last in turn: a blue
 * rounded tile with a vertical gradient and a soft glow above centre, a dark shade just inside its
 * edge, a thin gold ring, then the gold crown with its shadow and glow.
 */
#include <cmath>

#include "gold.h"
#include "scenes.h"

namespace art {

Image make_icon() {
  constexpr int n = 256;
  Image image(n, n);
  // Dark blue rounded square, lit from above.
  const Mask tile = fill(Path().rounded_rect(6, 6, n - 6, n - 6, 44), n, n);
  composite(image, tile, [](int x, int y) {
    const float fy = static_cast<float>(y) / n;
    // The glow peaks at half the width and 38% of the height, in units of the icon size; at the
    // tile's top corners it falls to about 0.08.
    const float dx = (static_cast<float>(x) - n * 0.5F) / n, dy = (static_cast<float>(y) - n * 0.38F) / n;
    const float glow = std::exp(-(dx * dx + dy * dy) * 7.0F);
    Color c = mix(rgb(28, 52, 112), rgb(8, 14, 38), fy);
    c = mix(c, rgb(54, 96, 180), glow * 0.55F);
    return c;
  });
  // A faint inner shade along the edges gives the tile depth.
  const Mask inner_edge = subtract(tile, blur(fill(Path().rounded_rect(16, 16, n - 16, n - 16, 36), n, n), 8));
  composite(
      image, inner_edge, [](int, int) { return rgba(2, 4, 14, 1.0F); }, 0.35F);
  // Thin gold inner border.
  const Mask border = subtract(fill(Path().rounded_rect(17, 17, n - 17, n - 17, 33), n, n),
                               fill(Path().rounded_rect(20, 20, n - 20, n - 20, 30), n, n));
  composite(image, border, [](int, int y) { return gold_at(static_cast<float>(y), 17, n - 17, 0); });

  GoldStyle style;
  style.outline = 3;
  style.shadow_offset = 6;
  style.shadow_blur = 5;
  style.shadow_alpha = 0.65F;
  style.glow_radius = 14;
  style.glow_strength = 0.22F;
  style.bevel = 2;
  paint_crown(image, {n * 0.5F, n * 0.53F}, 88, style);
  return image;
}

}  // namespace art
