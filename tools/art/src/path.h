// Outlines made of straight segments (curves are flattened when added).
#pragma once

#include <vector>

namespace art {

// A 2-D point or offset in pixels, with y growing downward in the pictures.
struct P {
  float x = 0, y = 0;
  friend P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
  friend P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
  friend P operator*(P a, float k) { return {a.x * k, a.y * k}; }
};

// Returns a at t = 0 and b at t = 1; t is not clamped, so values outside 0..1 extrapolate.
P lerp(P a, P b, float t);

// Contours are kept in the order they were added; one is closed only when close or polygon repeats
// its start point.
class Path {
 public:
  Path& move_to(P p);
  Path& line_to(P p);
  Path& quad_to(P c, P p);
  Path& cubic_to(P c1, P c2, P p);
  Path& close();

  Path& polygon(const std::vector<P>& points);
  Path& rect(float x0, float y0, float x1, float y1);
  Path& rounded_rect(float x0, float y0, float x1, float y1, float r);
  Path& ellipse(P center, float rx, float ry);
  Path& circle(P center, float r) { return ellipse(center, r, r); }

  // Affine: scale about the origin then translate.
  [[nodiscard]] Path transformed(float sx, float sy, float tx, float ty) const;

  [[nodiscard]] const std::vector<std::vector<P>>& contours() const { return contours_; }

 private:
  std::vector<std::vector<P>> contours_;
  // The first point of the latest contour, where close returns.
  P start_;
};

}  // namespace art
