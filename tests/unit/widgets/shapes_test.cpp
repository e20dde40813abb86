#include <gtest/gtest.h>

#include "widgets/chamfered_rect.h"
#include "widgets/gradient.h"
#include "widgets/heading_rules.h"
#include "widgets/layers.h"

namespace zu::ui {
namespace {

TEST(ChamferedRect, CutsEachCornerAt45DegreesClockwiseFromTheTopLeft) {
  const auto p = chamfered_rect({10, 20, 110, 60}, 10);
  const std::array<Vec2, 8> want = {
      {{20, 20}, {100, 20}, {110, 30}, {110, 50}, {100, 60}, {20, 60}, {10, 50}, {10, 30}}};
  EXPECT_EQ(p, want);
}

TEST(ChamferedRect, CutIsLimitedByHalfTheSizeAndNeverNegative) {
  struct Case {
    Rect rect;
    float c;
    float want;
  };
  const Case cases[] = {
      {{0, 0, 200, 36}, 7, 7},                             // a 36-px button keeps its cut of 7
      {{0, 0, 200, 10}, 7, 5},                             // a 10-px-high rect limits every cut to 5
      {{0, 0, 200, 10}, 10, 5},  {{0, 0, 8, 100}, 14, 4},  // by width too
      {{0, 0, 100, 100}, -3, 0}, {{0, 0, -6, 10}, 5, 0},   // an inverted rect: no cut at all
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(chamfer_cut(c.rect, c.c), c.want) << c.rect.height() << " " << c.c;
  // With no cut the corners repeat: the octagon is the rect.
  const auto square = chamfered_rect({0, 0, 10, 10}, 0);
  EXPECT_EQ(square[0], square[7]);
  EXPECT_EQ(square[1], square[2]);
}

TEST(Gradient, ColourRunsTopToMiddleToBottomAndClampsOutside) {
  const Gradient g{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  EXPECT_EQ(gradient_color(g, -0.5F), g.top);
  EXPECT_EQ(gradient_color(g, 0.25F), (Rgba{128, 128, 0, 255}));
  EXPECT_EQ(gradient_color(g, 0.5F), g.middle);
  EXPECT_EQ(gradient_color(g, 0.75F), (Rgba{0, 128, 128, 255}));
  EXPECT_EQ(gradient_color(g, 3.0F), g.bottom);
  // A reference band under 1 px counts as 1 px.
  EXPECT_EQ(gradient_color_at(g, 10.5F, 10.0F, 0.0F), gradient_color(g, 0.5F));
}

TEST(Gradient, PolygonIsAFanFromTheCentroidColouredByHeight) {
  const Gradient g{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  const std::array<Vec2, 4> square = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  const FanMesh mesh = gradient_polygon(square, g, 0, 10);
  ASSERT_EQ(mesh.positions.size(), 5U);
  EXPECT_EQ(mesh.positions[0], (Vec2{5, 5}));
  EXPECT_EQ(mesh.colors[0], g.middle);
  EXPECT_EQ(mesh.colors[1], g.top);
  EXPECT_EQ(mesh.colors[3], g.bottom);
  const std::vector<std::uint16_t> want = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
  EXPECT_EQ(mesh.indices, want);
}

TEST(SoftGlow, FiveLayersOutermostFirstFadingInwards) {
  const auto layers = soft_glow_layers({0, 0, 100, 40}, 10, {255, 210, 110, 150}, 10);
  // e = 5: grown by 10, cut 0.6·10 + 10 = 16, alpha trunc(150·(1/6)·0.55) = 13.
  EXPECT_EQ(layers[0].rect, (Rect{-10, -10, 110, 50}));
  EXPECT_FLOAT_EQ(layers[0].cut, 16);
  EXPECT_EQ(layers[0].fill, straight_to_premultiplied({255, 210, 110, 13}));
  // e = 1: grown by 2, cut 11.2, alpha trunc(150·(5/6)·0.55) = 68.
  EXPECT_EQ(layers[4].rect, (Rect{-2, -2, 102, 42}));
  EXPECT_FLOAT_EQ(layers[4].cut, 11.2F);
  EXPECT_EQ(layers[4].fill, straight_to_premultiplied({255, 210, 110, 68}));
  // A small rect limits the cut; a negative cut gives 0.
  EXPECT_FLOAT_EQ(soft_glow_layers({0, 0, 4, 4}, 10, {255, 255, 255, 100}, 5)[4].cut, 3);
  EXPECT_FLOAT_EQ(soft_glow_layers({0, 0, 100, 100}, -20, {255, 255, 255, 100}, 10)[4].cut, 0);
}

TEST(DropShadow, SixBlackLayersMovedDownAndGrowing) {
  const auto layers = drop_shadow_layers({0, 0, 100, 50}, 14);
  EXPECT_EQ(layers[0].rect, (Rect{-2, 4, 102, 58}));
  EXPECT_FLOAT_EQ(layers[0].cut, 15);
  EXPECT_EQ(layers[0].fill, (Rgba{0, 0, 0, 34}));
  EXPECT_EQ(layers[5].rect, (Rect{-14.5F, -8.5F, 114.5F, 70.5F}));
  EXPECT_FLOAT_EQ(layers[5].cut, 21.25F);
  EXPECT_EQ(layers[5].fill, (Rgba{0, 0, 0, 9}));
  // Half the grown size limits the cut of a small rect.
  EXPECT_FLOAT_EQ(drop_shadow_layers({0, 0, 10, 10}, 14)[0].cut, 7);
}

TEST(SectionHeading, RulesStopTwelvePixelsShortOfTheDotOnBothSides) {
  const auto sides = heading_sides({0, 0, 400, 18}, 100);
  // Left span 8 … 130 (text edge 200 − 62, less 8), midpoint 69.
  EXPECT_EQ(sides[0].lines[0].from, (Vec2{8, 9}));
  EXPECT_EQ(sides[0].lines[0].to, (Vec2{57, 9}));
  EXPECT_EQ(sides[0].lines[1].from, (Vec2{81, 9}));
  EXPECT_EQ(sides[0].lines[1].to, (Vec2{130, 9}));
  EXPECT_EQ(sides[0].dot, (Vec2{69, 9}));
  // Right span mirrored: 392 … 270, midpoint 331.
  EXPECT_EQ(sides[1].lines[0].from, (Vec2{392, 9}));
  EXPECT_EQ(sides[1].lines[0].to, (Vec2{343, 9}));
  EXPECT_EQ(sides[1].lines[1].to, (Vec2{270, 9}));
  EXPECT_EQ(sides[1].dot, (Vec2{331, 9}));
}

}  // namespace
}  // namespace zu::ui
