// Gold surfaces and jewels: the paints and the bevel, outline and shadow
// passes shared by the crown and the title logo.
#pragma once

#include "image.h"
#include "path.h"
#include "raster.h"

namespace art {

// Polished gold over the band [top, bottom]: pale at the top, a bright band a
// third of the way down, deep amber at the bottom.
Color gold_at(float y, float top, float bottom, float x_sheen);

struct GoldStyle {
  float outline = 3;        // dark rim around the shape, pixels
  float shadow_offset = 5;  // drop shadow, pixels down
  float shadow_blur = 6;
  float shadow_alpha = 0.6F;
  float glow_radius = 0;  // warm glow around the shape (0: none)
  float glow_strength = 0;
  float bevel = 2;  // highlight and shade width on the edges
};

// Paints `shape` as gold with its outline, shadow, bevel and glow; `top` and
// `bottom` give the gradient band.
void paint_gold(Image& image, const Mask& shape, float top, float bottom, const GoldStyle& style);
// The two halves of paint_gold: what lies behind the metal (glow, shadow,
// dark rim) and the metal itself (gradient and bevel).
void paint_gold_backing(Image& image, const Mask& shape, const GoldStyle& style);
void paint_gold_face(Image& image, const Mask& shape, float top, float bottom, float bevel);

// A faceted round jewel with a highlight.
void paint_jewel(Image& image, P center, float radius, Color base, Color light);

// The crown: width about 2·scale, centred on `center` (the middle of its
// body). Returns its mask (body, band and balls).
Mask paint_crown(Image& image, P center, float scale, const GoldStyle& style);

}  // namespace art
