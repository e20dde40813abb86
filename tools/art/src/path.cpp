/*
 * Builds outlines as lists of points: move_to starts a contour, line_to appends to it, curves are
 * flattened into line_to steps about two pixels apart, and the shape helpers build point lists and
 * pass them to polygon, which closes each contour back to its first point.
 */
#include "path.h"

#include <cmath>
#include <numbers>

namespace art {

P lerp(P a, P b, float t) { return a + (b - a) * t; }

Path& Path::move_to(P p) {
  contours_.push_back({p});
  start_ = p;
  return *this;
}

Path& Path::line_to(P p) {
  // A line with no contour open starts one instead.
  if (contours_.empty()) return move_to(p);
  contours_.back().push_back(p);
  return *this;
}

Path& Path::quad_to(P c, P p) {
  const P a = contours_.back().back();
  const float len = std::hypot(c.x - a.x, c.y - a.y) + std::hypot(p.x - c.x, p.y - c.y);
  // The step count follows the control polygon's length, about one segment per two pixels, never
  // fewer than two.
  const int n = std::max(2, static_cast<int>(len / 2.0F));
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    line_to(lerp(lerp(a, c, t), lerp(c, p, t), t));
  }
  return *this;
}

Path& Path::cubic_to(P c1, P c2, P p) {
  const P a = contours_.back().back();
  const float len =
      std::hypot(c1.x - a.x, c1.y - a.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) + std::hypot(p.x - c2.x, p.y - c2.y);
  const int n = std::max(3, static_cast<int>(len / 2.0F));
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const P ab = lerp(a, c1, t), bc = lerp(c1, c2, t), cd = lerp(c2, p, t);
    line_to(lerp(lerp(ab, bc, t), lerp(bc, cd, t), t));
  }
  return *this;
}

Path& Path::close() {
  // Closing repeats the first point as the last, since fill only walks consecutive pairs of points
  // and would otherwise miss the closing edge.
  if (!contours_.empty()) line_to(start_);
  return *this;
}

Path& Path::polygon(const std::vector<P>& points) {
  if (points.empty()) return *this;
  move_to(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) line_to(points[i]);
  return close();
}

Path& Path::rect(float x0, float y0, float x1, float y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

Path& Path::rounded_rect(float x0, float y0, float x1, float y1, float r) {
  const int n = 16;
  std::vector<P> pts;
  const P centers[4] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= n; ++i) {
      // Corner k sweeps a quarter circle from (k−1)·90° to k·90°, so corner 0 (top right) runs
      // from −90° to 0°, and with y pointing down the four arcs join clockwise on screen.
      const float a = (static_cast<float>(corner) - 1.0F + static_cast<float>(i) / n) * std::numbers::pi_v<float> / 2;
      pts.push_back({centers[corner].x + r * std::cos(a), centers[corner].y + r * std::sin(a)});
    }
  }
  return polygon(pts);
}

Path& Path::ellipse(P c, float rx, float ry) {
  // About 1.5 points per unit of rx+ry, at least 24; a circle of radius 44 gets 132.
  const int n = std::max(24, static_cast<int>((rx + ry) * 1.5F));
  std::vector<P> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2.0F * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return polygon(pts);
}

Path Path::transformed(float sx, float sy, float tx, float ty) const {
  Path out = *this;
  for (auto& contour : out.contours_) {
    for (auto& p : contour) p = {p.x * sx + tx, p.y * sy + ty};
  }
  return out;
}

}  // namespace art
