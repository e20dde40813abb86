#include <gtest/gtest.h>

#include "ornament/background_rules.h"

namespace zu::ui {
namespace {

TEST(BackgroundRows, FortyOneRegularRowsPlusTheTwoCutRowsUnlessTheyCoincide) {
  struct Case {
    Rect window;
    std::size_t rows;
  };
  const Case cases[] = {
      {{0, 0, 860, 600}, 43},       // 26 and 574 fall between rows 15 px apart
      {{0, 0, 1280, 1040}, 41},     // rows 26 px apart: both cut rows coincide with regular rows
      {{0, 0, 1280, 1040.2F}, 41},  // within 0.01 still counts as the same row
      {{0, 0, 1280, 1041}, 43},     // 0.025 apart: kept
      {{10, 20, 870, 540}, 41},     // 13 px apart, offset window
      {{0, 0, 400, 52}, 41},        // both cut rows are the middle row
  };
  for (const auto& c : cases) {
    const auto rows = background_rows(c.window);
    EXPECT_EQ(rows.size(), c.rows) << c.window.height();
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_FLOAT_EQ(rows.front(), c.window.top);
    EXPECT_FLOAT_EQ(rows.back(), c.window.bottom);
  }
  // The first of two close values is the one kept.
  const auto rows = background_rows({0, 0, 1280, 1040.2F});
  EXPECT_FLOAT_EQ(rows[1], 26.0F);
}

TEST(BackgroundShape, InsetFollowsTheCutCorners) {
  const Rect w{0, 0, 860, 600};
  EXPECT_FLOAT_EQ(background_inset(w, 0), 26);
  EXPECT_FLOAT_EQ(background_inset(w, 10), 16);
  EXPECT_FLOAT_EQ(background_inset(w, 26), 0);
  EXPECT_FLOAT_EQ(background_inset(w, 300), 0);
  EXPECT_FLOAT_EQ(background_inset(w, 590), 16);
  EXPECT_FLOAT_EQ(background_inset(w, 600), 26);
}

TEST(BackgroundShape, TintDarkensTheTopSlightlyAndTheBottomHalfProgressively) {
  const Rect w{0, 0, 1000, 1000};
  struct Case {
    float y;
    std::uint8_t grey;
  };
  const Case cases[] = {
      {0, 178},    // 30 % darker at the very top
      {70, 216},   // half way through the top 14 %
      {140, 255},  // untouched from there…
      {500, 255},  // …to the middle
      {750, 185},  // 0.72 · 0.5^1.4 darker
      {1000, 71},  // 72 % darker at the bottom
  };
  for (const auto& c : cases) EXPECT_EQ(background_tint(w, c.y), c.grey) << c.y;
}

TEST(BackgroundShape, MeshHasTwoVerticesPerRowAndTwoTrianglesBetweenRows) {
  const Rect w{0, 0, 860, 600};
  const auto mesh = background_mesh(w);
  ASSERT_EQ(mesh.vertices.size(), 86U);
  ASSERT_EQ(mesh.indices.size(), 6U * 42);
  // The top row is cut in by 26 on both sides; the picture is stretched to the window.
  EXPECT_EQ(mesh.vertices[0].pos, (Vec2{26, 0}));
  EXPECT_EQ(mesh.vertices[1].pos, (Vec2{834, 0}));
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv.x, 26.0F / 860.0F);
  EXPECT_FLOAT_EQ(mesh.vertices[1].uv.y, 0);
  EXPECT_FLOAT_EQ(mesh.vertices.back().uv.y, 1);
  EXPECT_EQ(mesh.vertices[0].grey, mesh.vertices[1].grey);
  const std::vector<std::uint16_t> first = {0, 1, 3, 0, 3, 2};
  EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6), first);
  EXPECT_EQ(mesh.indices.back(), 84);
}

}  // namespace
}  // namespace zu::ui
