/*
 * Tests of the rules behind the drawn widgets. Each function maps a style, a state, a hover amount
 * from 0 to 1 or a time value to colours, rectangles, cuts or alphas without drawing anything, so
 * exact numbers can be checked. The tests cover ornate, title-bar and choice buttons, the progress
 * bar and its shimmer band, status badges, hover stepping, and the conversion of em sizes into
 * toolkit font sizes, which also parses embedded font files.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "assets/embedded_assets.h"
#include "widgets/badge_rules.h"
#include "widgets/button_rules.h"
#include "widgets/fonts.h"
#include "widgets/hover_anim.h"
#include "widgets/progress_rules.h"

namespace zu::ui {
namespace {

TEST(OrnateButton, LooksByStyleStateAndHover) {
  EXPECT_FLOAT_EQ(ornate_button_cut(ButtonStyle::primary), 10);
  EXPECT_FLOAT_EQ(ornate_button_cut(ButtonStyle::danger), 7);

  // The second argument is the enabled state and the third the hover amount.
  const auto idle = ornate_button_look(ButtonStyle::primary, true, 0);
  EXPECT_EQ(idle.body.top, (Rgba{255, 236, 160, 255}));
  EXPECT_EQ(idle.border, (Rgba{120, 80, 26, 255}));
  EXPECT_FLOAT_EQ(idle.border_width, 1.8F);
  EXPECT_EQ(idle.label, (Rgba{34, 24, 12, 255}));
  // Fully hovered: stops lightened by 12 % towards white, border at its bright end.
  const auto hot = ornate_button_look(ButtonStyle::primary, true, 1);
  // Lightening 12 % towards white: 236 + 0.12·19 = 238.28 gives 238, and 160 + 0.12·95 = 171.4
  // gives 171.
  EXPECT_EQ(hot.body.top, (Rgba{255, 238, 171, 255}));
  EXPECT_EQ(hot.border, (Rgba{255, 240, 180, 255}));
  EXPECT_EQ(ornate_button_look(ButtonStyle::danger, true, 1).label, white);
  // Disabled looks ignore hovering and use the straight colours premultiplied.
  const auto off = ornate_button_look(ButtonStyle::primary, false, 1);
  // The disabled body's colour is stored straight and passed through straight_to_premultiplied.
  EXPECT_EQ(off.body.top, straight_to_premultiplied({96, 84, 58, 220}));
  EXPECT_EQ(off.border, (Rgba{96, 75, 29, 153}));
  EXPECT_EQ(ornate_button_look(ButtonStyle::secondary, false, 0).label, (Rgba{125, 125, 125, 255}));
}

TEST(OrnateButton, GlowFollowsHoverAndThePrimaryPulse) {
  // Disabled: no glow, whatever the hover value or the clock.
  EXPECT_FALSE(ornate_button_glow(ButtonStyle::primary, false, 1, 0).has_value());
  // An idle secondary button has none; hovered halfway its alpha is 55.
  EXPECT_FALSE(ornate_button_glow(ButtonStyle::secondary, true, 0, 5).has_value());
  const auto danger = ornate_button_glow(ButtonStyle::danger, true, 0.5F, 0);
  ASSERT_TRUE(danger.has_value());
  EXPECT_FLOAT_EQ(danger->color.alpha, 55);
  EXPECT_EQ(danger->color.r, 230);
  // The glow's cut matches ornate_button_cut for the danger style.
  EXPECT_FLOAT_EQ(danger->cut, 7);
  EXPECT_FLOAT_EQ(danger->size, 6);
  // The primary button pulses between 0.1 and 0.6 when not hovered.
  const float low_time = 3.0F * std::numbers::pi_v<float> / 4.0F;  // sin(2t) = −1
  // At t = 3π/4, sin(2t) = −1 puts the pulse at its low end of 0.1, and 0.1·150 = 15. At t = π/4,
  // sin(2t) = 1 gives 0.6, and 0.6·150 = 90.
  EXPECT_NEAR(ornate_button_glow(ButtonStyle::primary, true, 0, low_time)->color.alpha, 15, 1e-3);
  EXPECT_NEAR(ornate_button_glow(ButtonStyle::primary, true, 0, low_time / 3)->color.alpha, 90, 1e-3);
  // Full hover added to the pulse would pass the top, so the alpha stops at 150.
  EXPECT_FLOAT_EQ(ornate_button_glow(ButtonStyle::primary, true, 1, 0)->color.alpha, 150);  // clamped
}

TEST(OrnateButton, GlossAndInnerLine) {
  const Rect body{0, 0, 200, 36};
  const Gloss gloss = ornate_button_gloss(body, 7);
  // The gloss is inset 3 px at the sides and 2 px from the top, reaches down to y = 18, half of
  // the 36-px body, and fades to transparent at its bottom.
  EXPECT_EQ(gloss.rect, (Rect{3, 2, 197, 18}));
  EXPECT_EQ(gloss.gradient.bottom, transparent);
  const InnerLine line = ornate_button_inner_line(body, 3, {200, 100, 50, 255});
  EXPECT_EQ(line.rect, (Rect{3, 3, 197, 33}));
  EXPECT_FLOAT_EQ(line.cut, 2);  // never below 2
  // The inner line's colour equals multiply of the given colour by 0.55, the same values the
  // colour test checks.
  EXPECT_EQ(line.color, (Rgba{110, 55, 28, 140}));
}

TEST(TitleBarButton, HoverTurnsCloseRedAndTheOthersBlue) {
  const auto close = title_bar_look(TitleBarKind::close, 1).body.middle;
  const auto settings = title_bar_look(TitleBarKind::settings, 1).body.middle;
  const auto minimize = title_bar_look(TitleBarKind::minimize, 1).body.middle;
  EXPECT_GT(close.r, close.b);
  EXPECT_GT(settings.b, settings.r);
  // Settings and minimize share one hover look; only close turns red.
  EXPECT_EQ(settings, minimize);
  EXPECT_FALSE(title_bar_look(TitleBarKind::close, 0).glow.has_value());
  // At hover 0 there is no glow; at half hover its alpha is 45.
  EXPECT_FLOAT_EQ(title_bar_look(TitleBarKind::close, 0.5F).glow->alpha, 45);
  EXPECT_EQ(title_bar_look(TitleBarKind::settings, 1).icon, white);
}

TEST(ChoiceButton, SelectedAndIdleLooks) {
  const auto on = choice_button_look(true, 0);
  EXPECT_EQ(on.border, (Rgba{241, 208, 120, 255}));
  EXPECT_EQ(on.label, white);
  const auto off = choice_button_look(false, 1);
  EXPECT_EQ(off.border, (Rgba{202, 168, 74, 255}));
  EXPECT_EQ(off.label, (Rgba{217, 200, 163, 255}));
}

TEST(ProgressBar, FillAppearsAboveTheThresholdAndIsAtLeastSquare) {
  const Rect track{0, 0, 200, 14};
  // 0.004 is at or below the threshold and draws nothing, while 0.0041 just passes it.
  EXPECT_FALSE(progress_fill(track, 0.004F).has_value());
  EXPECT_FALSE(progress_fill(track, 0).has_value());
  EXPECT_FALSE(progress_fill(track, -1).has_value());

  const auto tiny = progress_fill(track, 0.0041F);
  ASSERT_TRUE(tiny.has_value());
  // The inner rect is the track inset by 2.5 px on every side, which leaves 9 px of height and 195
  // px of width.
  EXPECT_EQ(tiny->inner, (Rect{2.5F, 2.5F, 197.5F, 11.5F}));
  // 0.0041·195 is under 1 px, so the fill is widened to its 9-px height, and the cut is half of
  // that.
  EXPECT_FLOAT_EQ(tiny->fill.width(), 9);  // as wide as it is high
  EXPECT_FLOAT_EQ(tiny->cut, 4.5F);

  // Half of the 195-px inner width is 97.5, placed after the 2.5-px inset.
  EXPECT_FLOAT_EQ(progress_fill(track, 0.5F)->fill.right, 2.5F + 97.5F);
  EXPECT_EQ(progress_fill(track, 3.0F)->fill, progress_fill(track, 1.0F)->fill);  // above 1 is drawn as 1
  EXPECT_FLOAT_EQ(progress_fill(track, 1.0F)->fill.right, 197.5F);
}

TEST(ProgressBar, FillColourRunsBlueToGoldAndLightensTowardsTheTop) {
  const auto fill = *progress_fill({0, 0, 200, 14}, 1.0F);
  // Along the bottom, the colour runs from dark blue at the left, through a lighter blue at 0.6 of
  // the inner width, to gold at the right; the top row is lighter than the bottom.
  EXPECT_EQ(progress_fill_color(fill, {fill.inner.left, fill.fill.bottom}), (Rgba{28, 64, 140, 255}));
  EXPECT_EQ(progress_fill_color(fill, {fill.inner.left + 0.6F * 195, fill.fill.bottom}), (Rgba{70, 130, 220, 255}));
  EXPECT_EQ(progress_fill_color(fill, {fill.inner.right, fill.fill.bottom}), (Rgba{236, 196, 96, 255}));
  EXPECT_EQ(progress_fill_color(fill, {fill.inner.right, fill.fill.top}), (Rgba{241, 211, 136, 255}));
  // The colour belongs to the track position, not to the fill's extent.
  const auto half = *progress_fill({0, 0, 200, 14}, 0.5F);
  // A half fill sampled at its right end gives the same colour as the full fill sampled at the
  // same x.
  EXPECT_EQ(progress_fill_color(half, {half.fill.right, half.fill.bottom}),
            progress_fill_color(fill, {half.fill.right, fill.fill.bottom}));
}

TEST(ProgressBar, ShimmerBandSweepsAcrossTheFill) {
  const auto fill = *progress_fill({0, 0, 200, 14}, 1.0F);
  // At time 0 the band sits left of the fill: nothing to draw.
  EXPECT_FALSE(shimmer_band(fill, 0).has_value());
  // Halfway through its period the band is centred at 2.5 − 30 + 255 / 2 = 100.
  const auto band = shimmer_band(fill, 0.5F / 0.6F);
  ASSERT_TRUE(band.has_value());
  EXPECT_NEAR(band->center, 100, 1e-3);
  // The band spans the centre ±24 px. Its colour falls from alpha 110 at the centre to 55 at 12 px
  // away and to nothing at 30 px.
  EXPECT_NEAR(band->rect.left, 76, 1e-3);
  EXPECT_NEAR(band->rect.right, 124, 1e-3);
  EXPECT_EQ(band->rect.top, fill.fill.top);
  EXPECT_EQ(shimmer_color(*band, band->center), straight_to_premultiplied({255, 255, 255, 110}));
  EXPECT_EQ(shimmer_color(*band, band->center + 12), straight_to_premultiplied({255, 255, 255, 55}));
  EXPECT_EQ(shimmer_color(*band, band->center + 30), transparent);
  // Near the end of the sweep the band is clipped by the fill's right end.
  const auto late = shimmer_band(fill, 0.95F / 0.6F);
  ASSERT_TRUE(late.has_value());
  EXPECT_FLOAT_EQ(late->rect.right, fill.fill.right);
}

TEST(StatusBadge, PulseBreathesAroundTheDot) {
  const Rect rect{100, 10, 204, 34};
  const BadgeLook online = badge_look(BadgeKind::online);
  EXPECT_EQ(online.dot, (Rgba{80, 220, 130, 255}));
  EXPECT_EQ(online.body.middle, lerp_color(online.body.top, online.body.bottom, 0.5F));
  const BadgePulse calm = badge_pulse(rect, online.dot, 0);  // q = 0.5
  // The centre is 14 px in from the badge's left edge, at the vertical middle of 10…34.
  EXPECT_EQ(calm.center, (Vec2{114, 22}));
  EXPECT_FLOAT_EQ(calm.halo_radius, 6.25F);
  EXPECT_EQ(calm.halo, multiply(online.dot, 0.24F));
  const BadgePulse full = badge_pulse(rect, online.dot, std::numbers::pi_v<float> / 4.8F);  // q = 1
  EXPECT_FLOAT_EQ(full.halo_radius, 7.5F);
}

TEST(HoverAnimation, MovesLinearlyOverItsDurationAndStops) {
  // Each step moves by elapsed time over duration. Going up, 0.075/0.15 = 0.5. From 0.9 the step
  // would pass 1 and stops there. Going down, 0.5 − 0.03/0.12 = 0.25, and a step that overshoots
  // below 0 stops at 0.
  EXPECT_FLOAT_EQ(step_towards(0, true, 0.075F, 0.15F), 0.5F);
  EXPECT_FLOAT_EQ(step_towards(0.9F, true, 0.075F, 0.15F), 1.0F);
  EXPECT_FLOAT_EQ(step_towards(0.5F, false, 0.03F, 0.12F), 0.25F);
  EXPECT_FLOAT_EQ(step_towards(0.1F, false, 1.0F, 0.12F), 0.0F);
}

TEST(Fonts, EmSizesBecomeToolkitSizesThroughTheFontsOwnMetrics) {
  EXPECT_FLOAT_EQ(toolkit_font_size(10, {1000, 800, -200}), 10);
  // The toolkit size is em·(ascent − descent)/units_per_em: (800 + 200)/1000 = 1 keeps 10, and
  // (1901 + 483)/2048 = 2384/2048 scales 13.
  EXPECT_FLOAT_EQ(toolkit_font_size(13, {2048, 1901, -483}), 13.0F * 2384.0F / 2048.0F);
  const auto dejavu = read_font_metrics(assets::dejavu_sans_ttf());
  ASSERT_TRUE(dejavu.has_value());
  EXPECT_EQ(dejavu->units_per_em, 2048);
  const auto cinzel = read_font_metrics(assets::cinzel_ttf());
  ASSERT_TRUE(cinzel.has_value());
  EXPECT_EQ(cinzel->units_per_em, 1000);
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(read_font_metrics(junk).has_value());
  // A directory that points past the end of the bytes is refused before it is read.
  std::vector<unsigned char> cut(assets::dejavu_sans_ttf().begin(), assets::dejavu_sans_ttf().begin() + 4096);
  EXPECT_FALSE(read_font_metrics(cut).has_value());
}

}  // namespace
}  // namespace zu::ui
