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

TEST(CornerOrnament, CurlsRunBackAlongTheArmAndBulgeInwards) {
  const auto a = corner_ornament({0, 0}, 1, 1, 40);
  EXPECT_EQ(a.arm_ends[0], (Vec2{40, 0}));
  EXPECT_EQ(a.arm_ends[1], (Vec2{0, 40}));
  EXPECT_EQ(a.curls[0][0], (Vec2{40, 0}));
  EXPECT_NEAR(a.curls[0][4].x, 37.5F, 1e-4);  // half way back…
  EXPECT_NEAR(a.curls[0][4].y, 4.0F, 1e-4);   // …bulging 4 px into the window
  EXPECT_NEAR(a.curls[0][8].x, 35.0F, 1e-4);
  EXPECT_NEAR(a.curls[0][8].y, 0.0F, 1e-4);
  EXPECT_NEAR(a.curls[1][4].x, 4.0F, 1e-4);  // the vertical arm bulges sideways
  EXPECT_NEAR(a.curls[1][4].y, 37.5F, 1e-4);
  EXPECT_EQ(a.gem, (Vec2{7, 7}));
  // Mirrored into the bottom-right corner.
  const auto m = corner_ornament({100, 100}, -1, -1, 22);
  EXPECT_EQ(m.arm_ends[0], (Vec2{78, 100}));
  EXPECT_NEAR(m.curls[0][4].x, 80.5F, 1e-4);
  EXPECT_NEAR(m.curls[0][4].y, 96.0F, 1e-4);
  EXPECT_EQ(m.gem, (Vec2{93, 93}));
}

TEST(CrownEmblem, GeometryAboveThePanelEdge) {
  const auto c = crown_emblem(100, 50);
  EXPECT_EQ(c.spikes[1][0], (Vec2{100, 50 - 20.888F}));
  EXPECT_EQ(c.balls[0], c.spikes[0][0]);
  EXPECT_EQ(c.balls[2], (Vec2{122, 50 - 14.44F}));
  EXPECT_NEAR(c.rim.left, 80, 1e-4);
  EXPECT_NEAR(c.rim.top, 49.2, 1e-4);
  EXPECT_NEAR(c.rim.bottom, 54.16, 1e-4);
  EXPECT_EQ(c.jewel_colors[1], (Rgba{200, 44, 58, 255}));
  EXPECT_NEAR(c.jewels[2].x, 111.2, 1e-4);
  EXPECT_NEAR(c.jewels[2].y, 51.68, 1e-4);
}

TEST(StatusMedallion, AccentsHalosAndTheSpinningArc) {
  EXPECT_EQ(medallion_accent(StatusCategory::ready), (Rgba{80, 220, 130, 255}));
  EXPECT_EQ(medallion_accent(StatusCategory::problem), (Rgba{240, 96, 86, 255}));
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
