// Vertical three-stop gradients and the fan mesh that fills a convex polygon
// with one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace zu::ui {

struct Gradient {
  Rgba top;
  Rgba middle;
  Rgba bottom;
};

// The colour at s (clamped to 0..1): top→middle over the first half,
// middle→bottom over the second, mixed with lerp_color.
Rgba gradient_color(const Gradient& gradient, float s);

// The colour at height y of a reference band starting at ref_top (a height
// below 1 counts as 1).
Rgba gradient_color_at(const Gradient& gradient, float y, float ref_top, float ref_height);

// A fan from the centroid (the mean of the points): vertex 0 is the centroid,
// vertex i + 1 is point i, every vertex coloured by its height; one triangle
// (centroid, pᵢ, pᵢ₊₁) per edge, closing back to p₀.
struct FanMesh {
  std::vector<Vec2> positions;
  std::vector<Rgba> colors;
  std::vector<std::uint16_t> indices;
};

FanMesh gradient_polygon(std::span<const Vec2> points, const Gradient& gradient, float ref_top, float ref_height);

}  // namespace zu::ui
