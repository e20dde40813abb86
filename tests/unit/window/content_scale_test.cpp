#include "window/content_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zu::ui {
namespace {

constexpr Vec2 layout{1280, 720};
constexpr Vec2 minimum{860, 600};

TEST(ContentScale, UnusableReportsDrawAtOne) {
  struct Case {
    float reported;
    float want;
  };
  const Case cases[] = {
      {1.0F, 1.0F},
      {1.25F, 1.25F},
      {2.0F, 2.0F},
      {0.0F, 1.0F},
      {-1.5F, 1.0F},
      {std::numeric_limits<float>::quiet_NaN(), 1.0F},
      {std::numeric_limits<float>::infinity(), 1.0F},
  };
  for (const auto& c : cases) EXPECT_EQ(usable_content_scale(c.reported), c.want) << c.reported;
}

// The window's physical size for the layout's 1280 × 720 at the common
// scales, on screens that hold it and screens that do not.
TEST(ContentScale, WindowIsTheLayoutTimesTheScaleFittedToTheWorkArea) {
  struct Case {
    float scale;
    Vec2 work_area;
    PhysicalSize want;
  };
  const Case cases[] = {
      {1.0F, {1920, 1080}, {1280, 720}},   // today's window, untouched
      {1.0F, {0, 0}, {1280, 720}},         // no monitor known: no fitting
      {1.25F, {1920, 1040}, {1600, 900}},  // 125 % on a laptop's work area
      {1.5F, {3840, 2160}, {1920, 1080}}, {2.0F, {3840, 2160}, {2560, 1440}},
      {1.5F, {1600, 900}, {1600, 900}},    // too big: shrunk, proportions kept
      {1.5F, {1920, 1040}, {1849, 1040}},  // a taskbar takes the bottom 40 px
      {2.0F, {1920, 1080}, {1920, 1200}},  // the minimum height wins over the screen
  };
  for (const auto& c : cases) {
    const Vec2 logical = fit_to_work_area(layout, c.scale, c.work_area, minimum);
    EXPECT_EQ(to_physical(logical, c.scale), c.want) << c.scale << " on " << c.work_area.x << "x" << c.work_area.y;
  }
}

TEST(ContentScale, FittingNeverGoesBelowTheMinimumInEitherDirection) {
  // Wide and short: the height reaches the minimum first and stays there.
  const Vec2 got = fit_to_work_area({1600, 700}, 1.0F, {1300, 640}, minimum);
  EXPECT_FLOAT_EQ(got.x, 1300.0F);
  EXPECT_FLOAT_EQ(got.y, 600.0F);
  // A window that already fits keeps its size exactly.
  EXPECT_EQ(fit_to_work_area({1000.5F, 650.25F}, 1.5F, {3000, 2000}, minimum), (Vec2{1000.5F, 650.25F}));
}

TEST(ContentScale, SizeLimitHoldsTheWholeMinimum) {
  struct Case {
    float scale;
    PhysicalSize want;
  };
  const Case cases[] = {
      {1.0F, {860, 600}},    {1.25F, {1075, 750}}, {1.5F, {1290, 900}},
      {1.75F, {1505, 1050}}, {2.0F, {1720, 1200}}, {1.1F, {946, 660}},  // 860 × 1.1 is 946.0000x in float: not 947
      {1.333F, {1147, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(to_physical_at_least(minimum, c.scale), c.want) << c.scale;
  // Rounding to nearest would give 1146 × 800 at 1.333: a pixel short.
  EXPECT_EQ(to_physical(minimum, 1.333F).width, 1146);
}

}  // namespace
}  // namespace zu::ui
