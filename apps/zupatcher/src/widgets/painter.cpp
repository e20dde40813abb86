/*
 * Implements the Painter's drawing on a toolkit draw list, reading the blend mode only from
 * callbacks already in the list: a premultiplied section is open when the list's last callback is
 * set_premultiplied_blend. Filled polygons go through fill_fan, which writes its own anti-aliased
 * mesh; lines and circles go through toolkit_shape, which uses the toolkit's primitives and then
 * zeroes their transparent fringe vertices. Text closes any open section first, and
 * finish_premultiplied_sections closes what is left before rendering.
 */
#include "widgets/painter.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <vector>

namespace zu::ui {
namespace {

// Invoked by the renderer when it reaches this command; sets the GL blend to source +
// destination·(1 − source alpha), the rule for premultiplied colours.
void set_premultiplied_blend(const ImDrawList* /*list*/, const ImDrawCmd* /*cmd*/) {
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The mode a draw list is in is whatever its last callback set.
bool in_premultiplied_section(const ImDrawList* list) {
  // Only the newest callback matters, so the scan walks backwards and stops at the first command
  // that has one; a list with no callbacks is in default mode.
  for (int i = list->CmdBuffer.Size - 1; i >= 0; --i) {
    const auto callback = list->CmdBuffer[i].UserCallback;
    if (callback != nullptr) return callback == &set_premultiplied_blend;
  }
  return false;
}

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

constexpr float feather = 1.0F;  // width of the anti-aliased edge, as the toolkit's own

// Outline points with repeated neighbours removed (a cut of 0 repeats corners).
struct Outline {
  std::vector<Vec2> points;
  std::vector<Rgba> colors;
};

// Consecutive points within 0.01 px on both axes count as one, keeping the first one's colour;
// e.g. eight points with every corner listed twice reduce to four.
Outline distinct_points(std::span<const Vec2> points, std::span<const Rgba> colors) {
  Outline out;
  out.points.reserve(points.size());
  out.colors.reserve(points.size());
  const auto same = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.01F && std::abs(a.y - b.y) < 0.01F; };
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!out.points.empty() && same(out.points.back(), points[i])) continue;
    out.points.push_back(points[i]);
    out.colors.push_back(colors[i]);
  }
  // A loop, since several trailing copies of the first point can remain; size > 1 keeps at least
  // one point.
  while (out.points.size() > 1 && same(out.points.front(), out.points.back())) {
    out.points.pop_back();
    out.colors.pop_back();
  }
  return out;
}

}  // namespace

void Painter::begin_premultiplied() {
  // Adds a callback only when switching, so back-to-back shapes share one section instead of
  // splitting the command buffer per shape.
  if (!in_premultiplied_section(list_)) list_->AddCallback(&set_premultiplied_blend, nullptr);
}

void Painter::end_premultiplied() {
  // ImDrawCallback_ResetRenderState makes the renderer restore its default state, straight-alpha
  // blending included.
  if (in_premultiplied_section(list_)) list_->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

template <class Draw>
void Painter::toolkit_shape(Rgba color, Draw&& draw) {
  // A fully transparent colour adds nothing under premultiplied blending, so it returns before any
  // section is opened.
  if (color.a == 0) return;
  begin_premultiplied();
  // Remembers where this shape's vertices start, so only those are rewritten below.
  const int first = list_->VtxBuffer.Size;
  draw(pack(color));
  // The toolkit feathers edges with vertices of the same rgb and alpha 0,
  // which would add light under premultiplied blending: clear them.
  for (int i = first; i < list_->VtxBuffer.Size; ++i) {
    auto& v = list_->VtxBuffer.Data[i];
    if ((v.col & IM_COL32_A_MASK) == 0) v.col = 0;
  }
}

void Painter::fill_fan(std::span<const Vec2> outline_points, std::span<const Rgba> colors, Vec2 center,
                       Rgba center_color) {
  const Outline outline = distinct_points(outline_points, colors);
  const auto n = static_cast<int>(outline.points.size());
  // Fewer than three distinct points enclose no area, e.g. an octagon collapsed to a line.
  if (n < 3) return;
  begin_premultiplied();

  // Vertex normals pushed out (or in) by half the feather, as the toolkit does.
  std::vector<Vec2> normals(static_cast<std::size_t>(n));
  std::vector<Vec2> edge_normals(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Vec2 a = outline.points[static_cast<std::size_t>(i)];
    const Vec2 b = outline.points[static_cast<std::size_t>((i + 1) % n)];
    Vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero-length edge gets a zero normal rather than dividing by zero.
    d = len > 0 ? d * (1.0F / len) : Vec2{};
    // (d.y, −d.x) turns the edge direction a quarter turn; which side that faces depends on the
    // winding, settled below.
    edge_normals[static_cast<std::size_t>(i)] = {d.y, -d.x};
  }
  // Normals point outwards for a clockwise outline; flip them for the other way round.
  float twice_area = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2 a = outline.points[static_cast<std::size_t>(i)];
    const Vec2 b = outline.points[static_cast<std::size_t>((i + 1) % n)];
    // Shoelace sum; its sign gives the winding. With y down, the clockwise (0,0),(1,0),(1,1),(0,1)
    // sums to 2, and the first edge's normal (0,−1) points out of the square.
    twice_area += a.x * b.y - b.x * a.y;
  }
  const float outward = twice_area >= 0 ? 1.0F : -1.0F;
  for (auto& en : edge_normals) en = en * outward;
  for (int i = 0; i < n; ++i) {
    const Vec2 n0 = edge_normals[static_cast<std::size_t>((i + n - 1) % n)];
    const Vec2 n1 = edge_normals[static_cast<std::size_t>(i)];
    // The corner normal is the mean of its edge normals divided by its squared length, a miter: at
    // a right angle the mean has length 0.707, d2 = 0.5, so the result has length √2. The 100 cap
    // limits the miter to 10× at sharp corners.
    Vec2 dm = (n0 + n1) * 0.5F;
    const float d2 = dm.x * dm.x + dm.y * dm.y;
    if (d2 > 0.000001F) dm = dm * std::min(1.0F / d2, 100.0F);
    // Half the feather each way: inner vertices sit 0.5 px inside the outline and fringe vertices
    // 0.5 px outside, times the miter factor.
    normals[static_cast<std::size_t>(i)] = dm * (feather * 0.5F);
  }

  // One centre vertex plus an inner and a fringe vertex per point; each edge needs one fan
  // triangle and two fringe triangles, 9 indices.
  const int vtx_count = 1 + 2 * n;
  const int idx_count = 3 * n + 6 * n;
  list_->PrimReserve(idx_count, vtx_count);
  const ImVec2 uv = list_->_Data->TexUvWhitePixel;
  // The centre is at base, and point i's inner and fringe vertices at base + 1 + 2i and base + 2 +
  // 2i, which the index arithmetic below relies on.
  const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  list_->PrimWriteVtx(im(center), uv, pack(center_color));
  for (int i = 0; i < n; ++i) {
    const Vec2 p = outline.points[static_cast<std::size_t>(i)];
    const Vec2 dn = normals[static_cast<std::size_t>(i)];
    list_->PrimWriteVtx(im(p - dn), uv, pack(outline.colors[static_cast<std::size_t>(i)]));  // inner
    // Colour 0 is fully transparent in premultiplied form, so the fringe fades to nothing.
    list_->PrimWriteVtx(im(p + dn), uv, 0);                                                  // outer fringe
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const auto inner_i = static_cast<ImDrawIdx>(base + 1 + 2 * i);
    const auto inner_j = static_cast<ImDrawIdx>(base + 1 + 2 * j);
    // Fan triangle: centre, inner i, inner j.
    list_->PrimWriteIdx(base);
    list_->PrimWriteIdx(inner_i);
    list_->PrimWriteIdx(inner_j);
    // Two triangles span the quad between the inner edge i→j and its fringe edge, forming the
    // anti-aliased band.
    list_->PrimWriteIdx(inner_i);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(inner_i + 1));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(inner_j + 1));
    list_->PrimWriteIdx(inner_i);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(inner_j + 1));
    list_->PrimWriteIdx(inner_j);
  }
}

void Painter::fill_gradient(std::span<const Vec2> points, const Gradient& gradient, float ref_top, float ref_height) {
  const FanMesh mesh = gradient_polygon(points, gradient, ref_top, ref_height);
  // The mesh's first vertex is the fan centre, so a fan needs it plus at least three outline
  // points.
  if (mesh.positions.size() < 4) return;
  fill_fan(std::span(mesh.positions).subspan(1), std::span(mesh.colors).subspan(1), mesh.positions[0], mesh.colors[0]);
}

void Painter::fill_convex(std::span<const Vec2> points, Rgba color) {
  if (color.a == 0 || points.size() < 3) return;
  std::vector<Rgba> colors(points.size(), color);
  Vec2 center;
  for (const auto p : points) center = center + p;
  // The vertex average lies inside any convex outline, so the fan from it covers the shape without
  // overlap.
  fill_fan(points, colors, center * (1.0F / static_cast<float>(points.size())), color);
}

void Painter::fill_octagon(const Rect& rect, float cut, Rgba color) { fill_convex(chamfered_rect(rect, cut), color); }

void Painter::fill_octagon_gradient(const Rect& rect, float cut, const Gradient& gradient) {
  fill_gradient(chamfered_rect(rect, cut), gradient, rect.top, rect.height());
}

void Painter::stroke_polyline(std::span<const Vec2> points, bool closed, float width, Rgba color) {
  if (points.size() < 2) return;
  // AddPolyline takes a contiguous ImVec2 array, so the points are converted first.
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (const auto p : points) pts.push_back(im(p));
  toolkit_shape(color, [&](ImU32 col) {
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                       width);
  });
}

void Painter::stroke_octagon(const Rect& rect, float cut, float width, Rgba color) {
  stroke_polyline(chamfered_rect(rect, cut), true, width, color);
}

void Painter::line(Vec2 a, Vec2 b, float width, Rgba color) {
  toolkit_shape(color, [&](ImU32 col) { list_->AddLine(im(a), im(b), col, width); });
}

void Painter::fill_circle(Vec2 center, float radius, Rgba color) {
  if (radius <= 0) return;
  toolkit_shape(color, [&](ImU32 col) { list_->AddCircleFilled(im(center), radius, col); });
}

void Painter::stroke_circle(Vec2 center, float radius, float width, Rgba color) {
  if (radius <= 0) return;
  // A segment count of 0 lets the toolkit choose one from the radius.
  toolkit_shape(color, [&](ImU32 col) { list_->AddCircle(im(center), radius, col, 0, width); });
}

void Painter::textured_mesh(ImTextureID texture, std::span<const ImDrawVert> vertices,
                            std::span<const ImDrawIdx> indices) {
  if (vertices.empty() || indices.empty()) return;
  begin_premultiplied();
  // Pushed and popped around the mesh, so later draws keep the list's previous texture.
  list_->PushTextureID(texture);
  list_->PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
  // Caller indices count from 0 within `vertices`; adding base maps them onto the vertices written
  // here.
  const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  for (const auto& v : vertices) list_->PrimWriteVtx(v.pos, v.uv, v.col);
  for (const auto i : indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  list_->PopTextureID();
}

void Painter::text(ImFont* font, Vec2 pos, Rgba color, std::string_view text) {
  // Empty text, a transparent colour or no font draws nothing and leaves any open section as it
  // is.
  if (color.a == 0 || text.empty() || font == nullptr) return;
  end_premultiplied();
  list_->AddText(font, font->FontSize, im(pos), pack(premultiplied_to_straight(color)), text.data(),
                 text.data() + text.size());
}

Vec2 Painter::text_size(ImFont* font, std::string_view text) {
  if (font == nullptr) return {};
  // Measured at the font's own size with no width limit and no wrapping.
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0F, text.data(), text.data() + text.size());
  return {size.x, size.y};
}

void finish_premultiplied_sections(ImDrawData* data) {
  if (data == nullptr) return;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    ImDrawList* list = data->CmdLists[i];
    // Lists whose last callback is not the premultiplied switch already end in default mode.
    if (!in_premultiplied_section(list) || list->CmdBuffer.Size == 0) continue;
    ImDrawCmd& last = list->CmdBuffer.back();
    // Rewriting the last command in place, rather than appending a reset, keeps the command count
    // unchanged.
    if (last.UserCallback == &set_premultiplied_blend) {
      // A section opened with nothing drawn after it: drop the switch.
      last.UserCallback = ImDrawCallback_ResetRenderState;
    } else {
      // Shapes were drawn after the switch, so a reset is appended to leave the list in default
      // blending.
      list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
      // A trailing command with no elements and no callback draws nothing and is popped.
      if (list->CmdBuffer.back().ElemCount == 0 && list->CmdBuffer.back().UserCallback == nullptr) {
        list->CmdBuffer.pop_back();
      }
    }
  }
}

}  // namespace zu::ui
