/*
 * Builds the background as a strip of horizontal rows. Each row gets a left and a right vertex,
 * drawn in at the cut corners, with texture coordinates spread across the window and a grey tint
 * that darkens the top and bottom. Consecutive rows are joined by two triangles.
 */
#include "ornament/background_rules.h"

#include <algorithm>
#include <cmath>

namespace zu::ui {

std::vector<float> background_rows(const Rect& w) {
  std::vector<float> ys;
  // 41 evenly spaced rows plus the two cut edges.
  ys.reserve(43);
  for (int i = 0; i <= 40; ++i) ys.push_back(w.top + w.height() * static_cast<float>(i) / 40.0F);
  ys.push_back(w.top + window_cut);
  ys.push_back(w.bottom - window_cut);
  std::sort(ys.begin(), ys.end());
  std::vector<float> rows;
  rows.reserve(ys.size());
  for (const float y : ys) {
    // Drops near-duplicates, e.g. for a window 1040 high, where top + 26 equals the second even
    // row, so no quad has zero height.
    if (!rows.empty() && y - rows.back() < 0.01F) continue;
    rows.push_back(y);
  }
  return rows;
}

float background_inset(const Rect& w, float y) {
  // The inset falls linearly from 26 at the top edge to 0 at 26 below it, and mirrors this at the
  // bottom; it is 0 in between. Example: y = top + 10 gives 16.
  return std::max({0.0F, window_cut - (y - w.top), y - w.bottom + window_cut});
}

std::uint8_t background_tint(const Rect& w, float y) {
  const float t = (y - w.top) / w.height();
  const float top_shade = 0.3F * std::min(1.0F, std::max(0.0F, 1.0F - t / 0.14F));
  // Bottom shading starts at mid-height and reaches 0.72 at the bottom; e.g. t = 0.75 gives
  // 0.72·0.5^1.4 ≈ 0.27. The larger of the two shades wins.
  const float bottom_shade = 0.72F * std::pow(std::min(1.0F, std::max(0.0F, 2.0F * (t - 0.5F))), 1.4F);
  const float g = std::clamp((1.0F - std::max(top_shade, bottom_shade)) * 255.0F, 0.0F, 255.0F);
  return static_cast<std::uint8_t>(g);
}

BackgroundMeshData background_mesh(const Rect& w) {
  BackgroundMeshData mesh;
  const auto rows = background_rows(w);
  mesh.vertices.reserve(rows.size() * 2);
  for (const float y : rows) {
    const float k = background_inset(w, y);
    const std::uint8_t grey = background_tint(w, y);
    const float v = (y - w.top) / w.height();
    for (const float x : {w.left + k, w.right - k}) {
      mesh.vertices.push_back({{x, y}, {(x - w.left) / w.width(), v}, grey});
    }
  }
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    // uint16 indices allow 65536 vertices, far above the 86 that 43 rows give at most. Even
    // indices are left vertices and odd ones are right vertices.
    const auto a = static_cast<std::uint16_t>(2 * i);
    for (const std::uint16_t idx : {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 3), a,
                                    static_cast<std::uint16_t>(a + 3), static_cast<std::uint16_t>(a + 2)}) {
      mesh.indices.push_back(idx);
    }
  }
  return mesh;
}

}  // namespace zu::ui
