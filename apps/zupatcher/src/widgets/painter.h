// Drawing onto one of the toolkit's draw lists. Shapes are drawn with
// premultiplied colours inside sections whose blend function is switched by
// draw-list callbacks (the renderer blends straight alpha by default); text is
// drawn in the default mode, because the font atlas holds straight alpha. The
// painter switches between the two as needed; finish_premultiplied_sections
// closes every section still open before the frame is rendered.
#pragma once

#include <imgui.h>

#include <span>
#include <string_view>

#include "widgets/chamfered_rect.h"
#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/gradient.h"

namespace zu::ui {

class Painter {
 public:
  explicit Painter(ImDrawList* list) : list_(list) {}

  [[nodiscard]] ImDrawList* list() const { return list_; }

  // Premultiplied shapes, anti-aliased at their edges. Points of polygons
  // run clockwise on screen and enclose a convex shape.
  void fill_convex(std::span<const Vec2> points, Rgba color);
  void fill_gradient(std::span<const Vec2> points, const Gradient& gradient, float ref_top, float ref_height);
  void fill_octagon(const Rect& rect, float cut, Rgba color);
  // The gradient's reference band is the rect itself.
  void fill_octagon_gradient(const Rect& rect, float cut, const Gradient& gradient);
  // A fan of centre plus the octagon's eight corners, each vertex coloured by
  // `color_at` (used by the progress fill and its shimmer).
  template <class ColorAt>
  void fill_octagon_shaded(const Rect& rect, float cut, ColorAt color_at);
  void stroke_polyline(std::span<const Vec2> points, bool closed, float width, Rgba color);
  void stroke_octagon(const Rect& rect, float cut, float width, Rgba color);
  void line(Vec2 a, Vec2 b, float width, Rgba color);
  void fill_circle(Vec2 center, float radius, Rgba color);
  void stroke_circle(Vec2 center, float radius, float width, Rgba color);

  // A textured triangle mesh with premultiplied vertex colours.
  void textured_mesh(ImTextureID texture, std::span<const ImDrawVert> vertices, std::span<const ImDrawIdx> indices);

  // Text in straight alpha; `color` is premultiplied as everywhere else.
  void text(ImFont* font, Vec2 pos, Rgba color, std::string_view text);
  static Vec2 text_size(ImFont* font, std::string_view text);

  // Back to the renderer's default blending.
  void end_premultiplied();

 private:
  void begin_premultiplied();
  void fill_fan(std::span<const Vec2> outline, std::span<const Rgba> colors, Vec2 center, Rgba center_color);
  template <class Draw>
  void toolkit_shape(Rgba color, Draw&& draw);

  ImDrawList* list_;
};

// Closes the premultiplied section left open at the end of any draw list of
// the frame. Call after ImGui::Render(), before the renderer draws.
void finish_premultiplied_sections(ImDrawData* data);

template <class ColorAt>
void Painter::fill_octagon_shaded(const Rect& rect, float cut, ColorAt color_at) {
  const auto points = chamfered_rect(rect, cut);
  std::array<Rgba, 8> colors{};
  for (std::size_t i = 0; i < points.size(); ++i) colors[i] = color_at(points[i]);
  const Vec2 center = rect.center();
  fill_fan(points, colors, center, color_at(center));
}

}  // namespace zu::ui
