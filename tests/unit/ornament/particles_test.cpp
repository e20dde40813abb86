#include <gtest/gtest.h>

#include <cmath>

#include "ornament/particle_rules.h"

namespace zu::ui {
namespace {

const Rect window{0, 0, 1280, 720};

TEST(Motes, MoteZeroSitsMidWayAtTimeZero) {
  // n = 0 hashes to 0, so every pseudo-random quantity is 0.5.
  const Mote m = mote(0, window, 0);
  EXPECT_FLOAT_EQ(m.center.x, 640);
  EXPECT_FLOAT_EQ(m.center.y, 720 + 7 - 0.5F * 734);
  EXPECT_FLOAT_EQ(m.radius, 1.6F);
  EXPECT_EQ(m.alpha, 82);  // 150 · 0.55 (twinkle at its rest value), fully faded in
}

TEST(Motes, RiseAtTheirOwnSpeedAndWrapToTheBottom) {
  for (int n = 0; n < mote_count; ++n) {
    const float h = std::sin(12.9898F * static_cast<float>(n)) * 43758.547F;
    const float speed =
        10 + 22 * std::abs(0.5F + 0.5F * std::sin(1.3F * h) - std::trunc(0.5F + 0.5F * std::sin(1.3F * h)));
    const float period = 734 / speed;
    const Mote a = mote(n, window, 3);
    const Mote b = mote(n, window, 3 + 0.1F);
    // Rising (y decreases) by speed·dt unless it wrapped in between.
    if (b.progress > a.progress) {
      EXPECT_NEAR(a.center.y - b.center.y, speed * 0.1F, 0.05F) << n;
    }
    // One period later it is back at the same height.
    const Mote c = mote(n, window, 3 + period);
    EXPECT_NEAR(c.center.y, a.center.y, 0.3F) << n;
    // Always between 7 px below the window and 7 px above it, inside the sway margin.
    EXPECT_GE(a.center.y, -7.01F);
    EXPECT_LE(a.center.y, 727.01F);
    EXPECT_GE(a.center.x, 13 - 14.01F);
    EXPECT_LE(a.center.x, 1280 - 13 + 14.01F);
    EXPECT_GE(a.radius, 0.8F);
    EXPECT_LE(a.radius, 2.4F);
  }
}

TEST(Motes, AMoteLeavingTheTopComesBackAtTheBottomWithTheSameBaseX) {
  // Find the moment mote 5 wraps and look just before and after it.
  const int n = 5;
  float t = 0;
  float prev = mote(n, window, t).progress;
  for (; t < 200; t += 0.01F) {
    const float p = mote(n, window, t).progress;
    if (p < prev) break;
    prev = p;
  }
  const Mote before = mote(n, window, t - 0.01F);
  const Mote after = mote(n, window, t);
  EXPECT_LT(before.center.y, 0);   // near 7 px above the top
  EXPECT_GT(after.center.y, 720);  // restarting 7 px below the bottom
  EXPECT_LT(after.alpha, 10);      // faded out at both ends of the travel
  // Same x formula: only the slow sway moved it.
  EXPECT_NEAR(after.center.x, before.center.x, 14 * 0.6F * 0.011F + 1e-3F);
}

TEST(Motes, HaloVanishesBelowAlphaSixWhileTheCoreStaysVisible) {
  EXPECT_EQ(mote_halo_color(5), transparent);
  EXPECT_EQ(mote_halo_color(6).a, 1);
  EXPECT_EQ(mote_halo_color(255).a, 42);
  EXPECT_EQ(mote_core_color(1).a, 1);
  EXPECT_EQ(mote_core_color(0), transparent);
  EXPECT_EQ(mote_core_color(255), (Rgba{255, 232, 160, 255}));
}

}  // namespace
}  // namespace zu::ui
