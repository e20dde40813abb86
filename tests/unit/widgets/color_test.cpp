/*
 * Tests for colour helpers on Rgba values with 8-bit channels. straight_to_premultiplied scales
 * the colour channels by alpha in linear light, so half-transparent white keeps 188 instead of
 * 128, while alpha 0 and alpha 255 come out exact. lerp_color, multiply and
 * premultiplied_to_straight round to the nearest value and clamp to 0..255. lerp_color also
 * premultiplies a result that is translucent.
 */
#include "widgets/color.h"

#include <gtest/gtest.h>

namespace zu::ui {
namespace {

TEST(StraightToPremultiplied, ScalesInLinearLightAndKeepsTheEnds) {
  struct Case {
    Rgba in, want;
  };
  const Case cases[] = {
      {{200, 100, 50, 0}, {0, 0, 0, 0}},             // alpha 0: fully transparent
      {{200, 100, 50, 255}, {200, 100, 50, 255}},    // opaque: unchanged
      {{255, 255, 255, 128}, {188, 188, 188, 128}},  // half white: brighter than 128, as in linear light
      {{255, 255, 255, 110}, {175, 175, 175, 110}},
      {{200, 100, 50, 64}, {106, 50, 22, 64}},
      {{12, 18, 34, 215}, {10, 16, 31, 215}},
      {{0, 0, 0, 77}, {0, 0, 0, 77}},
  };
  for (const auto& c : cases) EXPECT_EQ(straight_to_premultiplied(c.in), c.want) << int(c.in.r) << "," << int(c.in.a);
}

TEST(StraightToPremultiplied, NeverExceedsTheStraightChannelNorGoesBelowTheNaiveProduct) {
  // Stepping alpha by 7 from 1 and the channel by 5 keeps the sweep short while staying clear of
  // the exact ends, alpha 0 and 255.
  for (int a = 1; a < 255; a += 7) {
    for (int v = 0; v < 256; v += 5) {
      const auto c = straight_to_premultiplied({static_cast<std::uint8_t>(v), 0, 0, static_cast<std::uint8_t>(a)});
      EXPECT_LE(c.r, v);
      // The +1 allows the linear-light result to sit up to one step below the truncated v·a/255
      // product, but no further.
      EXPECT_GE(c.r + 1, v * a / 255) << v << " " << a;
    }
  }
}

TEST(LerpColor, ClampsRoundsAndPremultiplies) {
  const Rgba red{255, 0, 0, 255};
  const Rgba blue{0, 0, 255, 255};
  EXPECT_EQ(lerp_color(red, blue, -1.0F), red);
  EXPECT_EQ(lerp_color(red, blue, 2.0F), blue);
  // Halfway from 0 to 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(lerp_color({0, 0, 0, 255}, white, 0.5F), (Rgba{128, 128, 128, 255}));  // 127.5 rounds up
  EXPECT_EQ(lerp_color({255, 236, 160, 255}, white, 0.12F), (Rgba{255, 238, 171, 255}));
  // A translucent result is premultiplied.
  EXPECT_EQ(lerp_color({255, 255, 255, 0}, white, 0.5F), (Rgba{188, 188, 188, 128}));
}

TEST(Multiply, ScalesEveryChannelWithRoundingAndClamps) {
  // 0.55 scales alpha as well as colour: 255·0.55 = 140.25 gives 140, and 50·0.55 = 27.5 rounds up
  // to 28.
  EXPECT_EQ(multiply({200, 100, 50, 255}, 0.55F), (Rgba{110, 55, 28, 140}));
  // Doubling saturates at 255 instead of wrapping around.
  EXPECT_EQ(multiply({200, 100, 50, 255}, 2.0F), (Rgba{255, 200, 100, 255}));
  EXPECT_EQ(multiply({200, 100, 50, 255}, 0.0F), transparent);
}

TEST(PremultipliedToStraight, UndoesTheNaiveProductForText) {
  // 128·255/128 = 255 and 64·255/128 = 127.5, which rounds to 128. Alpha is kept as it is.
  EXPECT_EQ(premultiplied_to_straight({128, 64, 0, 128}), (Rgba{255, 128, 0, 128}));
  EXPECT_EQ(premultiplied_to_straight({184, 170, 139, 217}), (Rgba{216, 200, 163, 217}));
  EXPECT_EQ(premultiplied_to_straight({0, 0, 0, 0}), transparent);
  EXPECT_EQ(premultiplied_to_straight({250, 10, 10, 100}).r, 255);  // clamped
}

}  // namespace
}  // namespace zu::ui
