/*
 * Tests of emblem geometry in pixel coordinates. corner_ornament takes a corner point, a sign for
 * each direction and an arm length, and returns the arm ends, curls sampled back along each arm,
 * and a gem point. crown_emblem takes an x position and the y of the panel edge, and places
 * spikes, balls, a rim and coloured jewels around that edge.
 */
#include <gtest/gtest.h>

#include "widgets/emblem_rules.h"

namespace zu::ui {
namespace {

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
  // The first ball sits exactly on the first spike's first point.
  EXPECT_EQ(c.balls[0], c.spikes[0][0]);
  EXPECT_EQ(c.balls[2], (Vec2{122, 50 - 14.44F}));
  EXPECT_NEAR(c.rim.left, 80, 1e-4);
  EXPECT_NEAR(c.rim.top, 49.2, 1e-4);
  EXPECT_NEAR(c.rim.bottom, 54.16, 1e-4);
  EXPECT_EQ(c.jewel_colors[1], (Rgba{200, 44, 58, 255}));
  EXPECT_NEAR(c.jewels[2].x, 111.2, 1e-4);
  EXPECT_NEAR(c.jewels[2].y, 51.68, 1e-4);
}

}  // namespace
}  // namespace zu::ui
