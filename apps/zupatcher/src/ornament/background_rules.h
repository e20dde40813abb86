// The background picture as a mesh in the window's cut-corner shape: rows,
// their insets, texture coordinates and the darkening tint.
#pragma once

#include <cstdint>
#include <vector>

#include "widgets/geometry.h"

namespace zu::ui {

inline constexpr float window_cut = 26.0F;

// top + H·i/40 for i = 0…40 plus top + 26 and bottom − 26, sorted, with
// values closer than 0.01 to the one kept before them dropped.
std::vector<float> background_rows(const Rect& window);

// How far the window's shape is cut in at height y.
float background_inset(const Rect& window, float y);

// Grey level of the tint at height y: up to 30 % darker at the very top
// (fading over the top 14 %) and up to 72 % darker towards the bottom.
std::uint8_t background_tint(const Rect& window, float y);

struct BackgroundVertex {
  Vec2 pos;
  Vec2 uv;
  std::uint8_t grey = 255;
};

struct BackgroundMeshData {
  std::vector<BackgroundVertex> vertices;  // two per row: left, right
  std::vector<std::uint16_t> indices;      // two triangles between rows
};

BackgroundMeshData background_mesh(const Rect& window);

}  // namespace zu::ui
