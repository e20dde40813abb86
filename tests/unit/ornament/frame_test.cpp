/*
 * Checks the geometry and colours of the window ornament as plain values: three nested frame
 * outlines, the corner pieces and gems, and the status medallion's accent, halo, inner ring and
 * arc points. Each is computed from a window rectangle, a colour or a time value, with no drawing
 * involved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ornament/frame_rules.h"

namespace zu::ui {
namespace {

TEST(WindowFrame, ThreeOutlinesWithTheirInsetsAndCuts) {
  const auto o = window_frame_outlines({0, 0, 860, 600});
  EXPECT_EQ(o[0].rect, (Rect{1, 1, 859, 599}));
  EXPECT_FLOAT_EQ(o[0].cut, 26);
  EXPECT_FLOAT_EQ(o[0].width, 2.2F);
  EXPECT_EQ(o[0].color, (Rgba{202, 168, 74, 255}));
  EXPECT_EQ(o[1].rect, (Rect{3.5F, 3.5F, 856.5F, 596.5F}));
  EXPECT_FLOAT_EQ(o[1].cut, 24);
  EXPECT_EQ(o[2].rect, (Rect{8, 8, 852, 592}));
  EXPECT_FLOAT_EQ(o[2].cut, 21);
}

TEST(WindowFrame, CutsShrinkWithAVerySmallWindowButNeverBelowZero) {
  // The expected cuts equal half the shorter side of each inset rectangle: 18 / 2 = 9, then 13 / 2
  // = 6.5, then 4 / 2 = 2.
  const auto small = window_frame_outlines({0, 0, 30, 20});
  EXPECT_FLOAT_EQ(small[0].cut, 9);  // 28 × 18 inset rect
  EXPECT_FLOAT_EQ(small[1].cut, 6.5F);
  EXPECT_FLOAT_EQ(small[2].cut, 2);  // 14 × 4
  const auto tiny = window_frame_outlines({0, 0, 10, 10});
  EXPECT_FLOAT_EQ(tiny[2].cut, 0);  // the inset rect is inverted
}

TEST(WindowFrame, CornersAndGemsSitOnTheCutCorners) {
  const Rect w{0, 0, 860, 600};
  const auto corners = window_frame_corners(w);
  EXPECT_EQ(corners[0].corner, (Vec2{25.7F, 25.7F}));
  EXPECT_EQ(corners[3].corner, (Vec2{860 - 25.7F, 600 - 25.7F}));
  EXPECT_EQ(corners[1].sx, -1);
  EXPECT_EQ(corners[2].sy, -1);
  const auto gems = window_frame_gems(w);
  EXPECT_EQ(gems[0], (Vec2{13, 13}));
  EXPECT_EQ(gems[3], (Vec2{847, 587}));
}

TEST(StatusMedallion, AccentsHalosAndTheSpinningArc) {
  EXPECT_EQ(medallion_accent(StatusCategory::ready), (Rgba{80, 220, 130, 255}));
  EXPECT_EQ(medallion_accent(StatusCategory::problem), (Rgba{240, 96, 86, 255}));
  // The halo and the inner ring scale all four channels of the accent and round the result. The
  // halo uses 0.12, so 220 · 0.12 = 26.4 gives 26 and 255 · 0.12 = 30.6 gives 31. The ring uses
  // 0.7, so 255 · 0.7 = 178.5 gives 179.
  EXPECT_EQ(medallion_halo({80, 220, 130, 255}), (Rgba{10, 26, 16, 31}));
  EXPECT_EQ(medallion_inner_ring({80, 220, 130, 255}), (Rgba{56, 154, 91, 179}));
  const auto arc = medallion_arc({0, 0}, 0);
  EXPECT_NEAR(arc[0].x, 10.56F, 1e-4);
  EXPECT_NEAR(arc[0].y, 0, 1e-4);
  EXPECT_NEAR(std::atan2(arc[20].y, arc[20].x), 20 * 0.21991149F - 2 * 3.14159265F, 1e-4);  // 252° round
  const auto later = medallion_arc({0, 0}, 0.25F);                                          // θ₀ = 1 rad
  EXPECT_NEAR(later[0].x, 10.56F * std::cos(1.0F), 1e-4);
}

}  // namespace
}  // namespace zu::ui
