// Geometry of the window's gold decorations: its triple outline, where its
// corner flourishes and gems sit, and the state medallion. The flourish and
// the crown themselves are widgets/emblem_rules.h.
#pragma once

#include <array>
#include <vector>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace zu::ui {

struct FrameOutline {
  Rect rect;  // the window rect inset on all sides
  float cut = 0;
  float width = 0;
  Rgba color;
};

// Inset 1 / cut 26 / 2.2 px, inset 3.5 / cut 24 / 0.8 px, inset 8 / cut 21 /
// 0.7 px; each cut limited to half the inset rect (never below 0).
std::array<FrameOutline, 3> window_frame_outlines(const Rect& window);

struct CornerPlacement {
  Vec2 corner;
  float sx = 1;
  float sy = 1;
};
// The four flourishes of the window frame, pointing into the window.
std::array<CornerPlacement, 4> window_frame_corners(const Rect& window);
// Midpoints of the window's four 26-px corner cuts, where its gems sit.
std::array<Vec2, 4> window_frame_gems(const Rect& window);

enum class StatusCategory { ready, working, problem, checking };

Rgba medallion_accent(StatusCategory category);
// The halo: the accent's rgb × 0.12 (rounded) with alpha 31.
Rgba medallion_halo(Rgba accent);
// The inner ring: the accent's rgb × 0.7 with alpha 179.
Rgba medallion_inner_ring(Rgba accent);
// The working glyph's arc: 21 points from θ₀ = 4·time in steps of 0.21991149.
std::array<Vec2, 21> medallion_arc(Vec2 center, float time);

}  // namespace zu::ui
