#include <gtest/gtest.h>

#include <thread>

#include "window/frame_cap.h"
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

TEST(FrameCap, KeepsToAGridOfOneIntervalAndRestartsItAfterAPause) {
  using namespace std::chrono_literals;
  const auto t0 = FrameCap::Clock::time_point{} + 1s;
  FrameCap cap(10ms);
  EXPECT_FALSE(cap.earliest_next().has_value());
  struct Step {
    std::chrono::milliseconds start;  // since t0
    std::chrono::milliseconds next;   // the earliest next frame, since t0
  };
  const Step steps[] = {
      {0ms, 10ms},                 // the first frame starts the grid
      {10ms, 20ms},                // on time
      {26ms, 30ms},                // woke late: the grid absorbs it, the next comes sooner
      {31ms, 40ms}, {49ms, 50ms},  // late by almost an interval: still on the grid
      {75ms, 85ms},                // a pause longer than an interval: no burst to catch up
      {80ms, 90ms},                // earlier than allowed (a close): from this frame on
  };
  for (const auto& step : steps) {
    cap.frame_started(t0 + step.start);
    EXPECT_EQ(cap.earliest_next(), t0 + step.next) << "frame at " << step.start.count() << " ms";
  }
}

TEST(FrameCap, NoSecondHoldsMoreThanTheCapPlusOne) {
  using namespace std::chrono_literals;
  // A loop that always wants a frame and whose waits wake up to 15 ms late,
  // as a coarse system timer does: frames start at the cap's earliest time
  // plus that lateness, and one second holds at most 61 of them.
  FrameCap cap;
  auto now = FrameCap::Clock::time_point{} + 1s;
  const auto end = now + 1s;
  int frames = 0;
  for (int i = 0; now < end; ++i) {
    cap.frame_started(now);
    ++frames;
    now = *cap.earliest_next() + std::chrono::milliseconds((i * 7) % 16);
  }
  EXPECT_LE(frames, 61);
  EXPECT_GE(frames, 50);  // and lateness does not halve the rate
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
