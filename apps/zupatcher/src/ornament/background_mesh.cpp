/*
 * Converts the background mesh into the painter's vertex and index types and draws it textured
 * with the background picture. Each vertex is tinted by its grey level at full alpha.
 */
#include <vector>

#include "ornament/background_rules.h"
#include "ornament/ornaments.h"

namespace zu::ui {

void draw_background_mesh(Painter& painter, const Rect& window, ImTextureID background) {
  // Skipped for an empty window, where the mesh rules would divide by its zero width or height.
  if (window.width() <= 0 || window.height() <= 0) return;
  const BackgroundMeshData mesh = background_mesh(window);
  std::vector<ImDrawVert> vertices;
  vertices.reserve(mesh.vertices.size());
  for (const auto& v : mesh.vertices) {
    vertices.push_back({{v.pos.x, v.pos.y}, {v.uv.x, v.uv.y}, pack({v.grey, v.grey, v.grey, 255})});
  }
  std::vector<ImDrawIdx> indices(mesh.indices.begin(), mesh.indices.end());
  painter.textured_mesh(background, vertices, indices);
}

}  // namespace zu::ui
