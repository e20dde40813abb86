/*
 * Paints gold shapes, gem stones and a crown onto an Image, using Masks as coverage. paint_gold
 * runs the backing pass (optional glow, drop shadow, dark outline) before the face pass, so the
 * face covers all of the outline but its grown border. The face fills the shape with a vertical
 * gold gradient from gold_at, brightened or dimmed by a diagonal sine sheen, then adds a bevel
 * highlight and shade. paint_crown builds its masks from paths scaled by s around c, paints them
 * with the same passes, adds jewels and returns the combined mask.
 */
#include "gold.h"

#include <algorithm>
#include <cmath>

namespace art {

Color gold_at(float y, float top, float bottom, float x_sheen) {
  // t maps y onto 0..1 between top and bottom; the max keeps the divisor at least 1 when bottom is
  // not below top. Example: top 100, bottom 300, y 150 gives t 0.25.
  const float t = std::clamp((y - top) / std::max(bottom - top, 1.0F), 0.0F, 1.0F);
  struct Stop {
    float at;
    Color c;
  };
  const Stop stops[] = {{0.00F, rgb(255, 246, 205)}, {0.22F, rgb(248, 214, 122)}, {0.40F, rgb(255, 236, 168)},
                        {0.55F, rgb(214, 156, 58)},  {0.80F, rgb(158, 98, 30)},   {1.00F, rgb(104, 62, 18)}};
  Color c = stops[0].c;
  // Every stop pair whose range holds t overwrites c. At a shared stop such as 0.22 both pairs
  // match and give the same colour. Example: t 0.25 falls in 0.22..0.40 with factor 0.03/0.18,
  // about 0.17.
  for (std::size_t i = 0; i + 1 < std::size(stops); ++i) {
    if (t >= stops[i].at && t <= stops[i + 1].at) {
      c = mix(stops[i].c, stops[i + 1].c, (t - stops[i].at) / (stops[i + 1].at - stops[i].at));
    }
  }
  // With a sine value in -1..1, the channels are scaled between 0.82 and 1.18.
  const float sheen = 1.0F + 0.18F * x_sheen;
  return {c.r * sheen, c.g * sheen, c.b * sheen, 1.0F};
}

void paint_gold_backing(Image& image, const Mask& shape, const GoldStyle& style) {
  if (style.glow_radius > 0) {
    const Mask glow = blur(shape, style.glow_radius);
    add_light(
        image, glow, [](int, int) { return rgb(255, 190, 90); }, style.glow_strength);
  }
  // The shadow is cast from the grown rim, so it also sits under the outline.
  const Mask rim = style.outline > 0 ? dilate(shape, static_cast<int>(std::lround(style.outline))) : shape;
  if (style.shadow_alpha > 0) {
    const Mask shadow = blur(shifted(rim, 0, static_cast<int>(std::lround(style.shadow_offset))), style.shadow_blur);
    composite(
        image, shadow, [](int, int) { return rgba(8, 6, 14, 1.0F); }, style.shadow_alpha);
  }
  // The outline is painted before the face, which later covers everything but the border added by
  // dilate.
  if (style.outline > 0) composite(image, rim, [](int, int) { return rgb(44, 26, 10); });
}

void paint_gold_face(Image& image, const Mask& shape, float top, float bottom, float bevel) {
  const float mid_x = static_cast<float>(image.w) * 0.5F;
  composite(image, shape, [&](int x, int y) {
    const float sheen = std::sin((static_cast<float>(x) - mid_x) * 0.02F + static_cast<float>(y) * 0.015F);
    return gold_at(static_cast<float>(y), top, bottom, sheen);
  });
  // Bevel: light on edges facing up-left, shade on edges facing down-right.
  const int b = std::max(1, static_cast<int>(std::lround(bevel)));
  // Subtracting a copy shifted by (b, b) leaves a strip about b pixels wide on the up-left edges;
  // multiply with shape keeps the blurred strip inside the shape.
  const Mask upper = blur(subtract(shape, shifted(shape, b, b)), 0.8F);
  const Mask lower = blur(subtract(shape, shifted(shape, -b, -b)), 0.8F);
  add_light(
      image, multiply(upper, shape), [](int, int) { return rgb(255, 248, 220); }, 0.55F);
  composite(
      image, multiply(lower, shape), [](int, int) { return rgba(70, 36, 6, 1.0F); }, 0.45F);
}

void paint_gold(Image& image, const Mask& shape, float top, float bottom, const GoldStyle& style) {
  paint_gold_backing(image, shape, style);
  paint_gold_face(image, shape, top, bottom, style.bevel);
}

void paint_jewel(Image& image, P c, float r, Color base, Color light) {
  const int w = image.w, h = image.h;
  // The rim radius adds max(1, 0.18 r); for r 10 that is 11.8, so a dark ring shows around the
  // body.
  const Mask rim = fill(Path().circle(c, r + std::max(1.0F, r * 0.18F)), w, h);
  composite(image, rim, [](int, int) { return rgb(70, 44, 12); });
  const Mask body = fill(Path().circle(c, r), w, h);
  composite(image, body, [&](int x, int y) {
    const float dx = (static_cast<float>(x) - c.x) / r, dy = (static_cast<float>(y) - c.y) / r;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Dark rim, bright core offset down-right (light passing through the stone).
    const float core = std::clamp(1.0F - std::hypot(dx - 0.25F, dy - 0.3F), 0.0F, 1.0F);
    // d is distance in radius units. The factor 1.1 - d keeps the centre at full base and falls to
    // 0.1 at the edge, darkening the rim towards 45% of base.
    Color col = mix(base * 0.45F, base, std::clamp(1.1F - d, 0.0F, 1.0F));
    col = mix(col, light, core * 0.55F);
    col.a = 1.0F;
    return col;
  });
  const Mask spark = fill(Path().ellipse({c.x - r * 0.35F, c.y - r * 0.38F}, r * 0.32F, r * 0.22F), w, h);
  add_light(
      image, blur(spark, std::max(0.6F, r * 0.08F)), [](int, int) { return rgb(255, 255, 255); }, 0.9F);
}

Mask paint_crown(Image& image, P c, float s, const GoldStyle& style) {
  const int w = image.w, h = image.h;
  const auto at = [&](float x, float y) { return P{c.x + x * s, c.y + y * s}; };
  Path body;
  body.move_to(at(-0.80F, 0.18F))
      .line_to(at(-0.98F, -0.50F))
      .quad_to(at(-0.70F, -0.14F), at(-0.44F, -0.10F))
      .line_to(at(0.0F, -0.78F))
      .line_to(at(0.44F, -0.10F))
      .quad_to(at(0.70F, -0.14F), at(0.98F, -0.50F))
      .line_to(at(0.80F, 0.18F))
      .close();
  Path band;
  band.rounded_rect(c.x - 0.86F * s, c.y + 0.14F * s, c.x + 0.86F * s, c.y + 0.44F * s, 0.06F * s);
  Path balls;
  balls.circle(at(-0.98F, -0.55F), 0.1F * s).circle(at(0.0F, -0.84F), 0.12F * s).circle(at(0.98F, -0.55F), 0.1F * s);
  // The band is kept apart so it gets its own gradient; the union is painted as one backing and
  // returned to the caller.
  const Mask crown = unite(fill(body, w, h), fill(balls, w, h));
  const Mask rim_band = fill(band, w, h);
  Mask shape = unite(crown, rim_band);
  paint_gold_backing(image, shape, style);
  paint_gold_face(image, crown, c.y - 0.9F * s, c.y + 0.30F * s, style.bevel);
  // The band has its own light: bright along its top, deep along its bottom.
  paint_gold_face(image, rim_band, c.y + 0.08F * s, c.y + 0.56F * s, style.bevel);

  // Small pearls along the rim of the body.
  for (int i = -3; i <= 3; ++i) {
    if (i == 0) continue;
    const P p = at(0.24F * static_cast<float>(i), 0.05F);
    // Skipping 0 and ±2 leaves four pearls, at x = ±0.24 s and ±0.72 s.
    if (std::abs(i) == 2) continue;
    paint_jewel(image, p, 0.035F * s, rgb(250, 236, 200), rgb(255, 255, 255));
  }
  paint_jewel(image, at(0.0F, 0.29F), 0.13F * s, rgb(200, 28, 44), rgb(255, 120, 120));
  paint_jewel(image, at(-0.52F, 0.29F), 0.10F * s, rgb(32, 92, 210), rgb(120, 190, 255));
  paint_jewel(image, at(0.52F, 0.29F), 0.10F * s, rgb(32, 92, 210), rgb(120, 190, 255));
  paint_jewel(image, at(0.0F, -0.28F), 0.07F * s, rgb(32, 92, 210), rgb(120, 190, 255));
  return shape;
}

}  // namespace art
