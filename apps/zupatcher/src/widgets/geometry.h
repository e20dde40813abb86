// Points and rectangles in logical pixels (y grows downwards), kept free of
// the GUI toolkit so the shape rules can be computed and tested without it.
#pragma once

#include <algorithm>

namespace zu::ui {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float f) { return {a.x * f, a.y * f}; }
  friend Vec2 operator*(float f, Vec2 a) { return {a.x * f, a.y * f}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Rect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  [[nodiscard]] float width() const { return right - left; }
  [[nodiscard]] float height() const { return bottom - top; }
  [[nodiscard]] Vec2 center() const { return {(left + right) * 0.5F, (top + bottom) * 0.5F}; }
  [[nodiscard]] Vec2 min() const { return {left, top}; }
  [[nodiscard]] Vec2 max() const { return {right, bottom}; }
  // Grows (d > 0) or shrinks (d < 0) every side by d.
  [[nodiscard]] Rect expand(float d) const { return {left - d, top - d, right + d, bottom + d}; }
  [[nodiscard]] Rect shrink(float d) const { return expand(-d); }
  [[nodiscard]] Rect translate(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  [[nodiscard]] bool contains(Vec2 p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  static Rect from_min_size(Vec2 min, Vec2 size) { return {min.x, min.y, min.x + size.x, min.y + size.y}; }
  static Rect from_center_size(Vec2 c, Vec2 size) {
    return {c.x - size.x * 0.5F, c.y - size.y * 0.5F, c.x + size.x * 0.5F, c.y + size.y * 0.5F};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zu::ui
