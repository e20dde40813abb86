/*
 * Evaluates three-stop vertical gradients and builds a triangle fan over a polygon. Each vertex of
 * the fan is coloured by its height within a reference band.
 */
#include "widgets/gradient.h"

#include <algorithm>

namespace zu::ui {

Rgba gradient_color(const Gradient& g, float s) {
  s = std::clamp(s, 0.0F, 1.0F);
  // Example: s = 0.75 takes the second branch and gives lerp_color(middle, bottom, 0.5).
  return s < 0.5F ? lerp_color(g.top, g.middle, 2.0F * s) : lerp_color(g.middle, g.bottom, 2.0F * s - 1.0F);
}

Rgba gradient_color_at(const Gradient& g, float y, float ref_top, float ref_height) {
  // Using a height of at least 1 avoids dividing by zero when the reference band is empty.
  return gradient_color(g, (y - ref_top) / std::max(ref_height, 1.0F));
}

FanMesh gradient_polygon(std::span<const Vec2> points, const Gradient& gradient, float ref_top, float ref_height) {
  FanMesh mesh;
  if (points.empty()) return mesh;
  Vec2 centroid;
  for (const auto p : points) centroid = centroid + p;
  // The centroid is the mean of the points. It lies inside the polygon when the polygon is convex.
  centroid = centroid * (1.0F / static_cast<float>(points.size()));

  mesh.positions.reserve(points.size() + 1);
  mesh.positions.push_back(centroid);
  mesh.positions.insert(mesh.positions.end(), points.begin(), points.end());
  mesh.colors.reserve(mesh.positions.size());
  for (const auto p : mesh.positions) mesh.colors.push_back(gradient_color_at(gradient, p.y, ref_top, ref_height));

  const auto n = static_cast<std::uint16_t>(points.size());
  mesh.indices.reserve(3U * n);
  for (std::uint16_t i = 0; i < n; ++i) {
    mesh.indices.push_back(0);
    mesh.indices.push_back(static_cast<std::uint16_t>(1 + i));
    // The modulo closes the fan: for i = n − 1 the triangle is (0, n, 1).
    mesh.indices.push_back(static_cast<std::uint16_t>(1 + (i + 1) % n));
  }
  return mesh;
}

}  // namespace zu::ui
