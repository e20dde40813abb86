#include <gtest/gtest.h>

#include <thread>

#include "window/repaint_schedule.h"
#include "window/window_options.h"

namespace zu::ui {
namespace {

TEST(WindowPosition, ScreenshotModeThenTheSavedPositionThenThePlatformsChoice) {
  const std::array<float, 2> saved{120, 80};
  EXPECT_EQ(initial_position(true, saved), (Vec2{-10000, -10000}));
  EXPECT_EQ(initial_position(false, saved), (Vec2{120, 80}));
  EXPECT_FALSE(initial_position(false, std::nullopt).has_value());
}

TEST(WindowSize, ConfiguredSizeOrThePictureScaledDownToAtMost1280Wide) {
  struct Case {
    std::array<std::uint32_t, 2> configured;
    int picture_w, picture_h;
    Vec2 want;
  };
  const Case cases[] = {
      {{1280, 720}, 1672, 941, {1280, 720}},
      {{0, 720}, 1672, 941, {1280, 941.0F * 1280.0F / 1672.0F}},
      {{1280, 0}, 1672, 941, {1280, 941.0F * 1280.0F / 1672.0F}},
      {{0, 0}, 800, 600, {800, 600}},  // never scaled up
      {{0, 0}, 1280, 400, {1280, 400}},
  };
  for (const auto& c : cases) {
    const Vec2 got = initial_inner_size(c.configured, c.picture_w, c.picture_h);
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
  }
}

TEST(RepaintSchedule, WaitsForInputUntilSomethingIsRequested) {
  using namespace std::chrono_literals;
  RepaintSchedule s;
  const auto now = RepaintSchedule::Clock::now();
  EXPECT_FALSE(s.wait_time(now).has_value());

  // The earliest of several requests wins.
  s.request_after(now, 500ms);
  s.request_after(now, 33ms);
  s.request_after(now, 40ms);
  EXPECT_EQ(s.wait_time(now), std::optional<RepaintSchedule::Clock::duration>(33ms));
  EXPECT_EQ(s.wait_time(now + 50ms), std::optional<RepaintSchedule::Clock::duration>(0ms));

  // A frame meets every request made before it.
  s.frame_started();
  EXPECT_FALSE(s.wait_time(now).has_value());
}

TEST(RepaintSchedule, AnyThreadCanAskForTheNextFrameAtOnce) {
  using namespace std::chrono_literals;
  RepaintSchedule s;
  s.request_after(RepaintSchedule::Clock::now(), 500ms);
  std::thread([&s] { s.request_now(); }).join();
  EXPECT_EQ(s.wait_time(RepaintSchedule::Clock::now()), std::optional<RepaintSchedule::Clock::duration>(0ms));
  s.frame_started();
  EXPECT_FALSE(s.wait_time(RepaintSchedule::Clock::now()).has_value());
}

}  // namespace
}  // namespace zu::ui

#include "assets/embedded_assets.h"
#include "window/picture.h"

namespace zu::ui {
namespace {

TEST(BackgroundPicture, EmbeddedPictureDecodesPremultipliedAndJunkFailsWithTheContext) {
  const auto picture = load_background_picture(assets::background_jpeg());
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->width, 1672);
  EXPECT_EQ(picture->height, 941);
  EXPECT_EQ(picture->rgba.size(), 1672U * 941U * 4U);

  const unsigned char junk[] = {0xFF, 0xD8, 0x00, 0x01, 0x02};
  const auto failed = load_background_picture(junk);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().chain().front(), "decodificar fondo embebido");
  EXPECT_EQ(failed.error().chain().size(), 2U);  // with the decoder's reason after it

  auto translucent = Picture{1, 1, {255, 255, 255, 128}};
  premultiply(translucent);
  EXPECT_EQ(translucent.rgba, (std::vector<std::uint8_t>{188, 188, 188, 128}));
}

TEST(Icon, EmbeddedIconIs256SquareRgba) {
  const auto icon = decode_picture(assets::icon_png());
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  EXPECT_EQ(icon->rgba[3], 0);  // transparent outside the rounded square
  EXPECT_EQ(icon->rgba[(128 * 256 + 128) * 4 + 3], 255);
}

}  // namespace
}  // namespace zu::ui
