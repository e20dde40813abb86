/*
 * Checks the geometry functions that place the window's panels, drag zone, settings popup, dialogs
 * and their inner rows for a given window or panel rectangle. Each test feeds fixed rectangles and
 * compares against hand-computed numbers, with a 0.01 tolerance where the layout scales by
 * fractions.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

namespace zu::app {
namespace {

using ui::Rect;
using ui::Vec2;

// At 1280 × 720 the expected margins are 3.8% of the width and 6% of the height, the widths 36%
// and 38% of the width, and each panel stands 268 tall above the bottom margin.
TEST(PanelLayout, ClampsMarginsAndWidthsAndShrinksBothPanelsTogether) {
  struct Case {
    Vec2 size;
    Rect news;
    Rect status;
  };
  const Case cases[] = {
      // 1280 × 720: margins 48.64 and 43.2, widths 460.8 and 486.4 fit.
      {{1280, 720}, {48.64F, 408.8F, 509.44F, 676.8F}, {744.96F, 408.8F, 1231.36F, 676.8F}},
      // The minimum size: margins clamp to 34 and 36; 380 + 400 do not fit
      // in 860 − 68 − 24 = 768, so both shrink by 768/780.
      {{860, 600}, {34, 296, 34 + 380 * 768.0F / 780, 564}, {826 - 400 * 768.0F / 780, 296, 826, 564}},
      // A large window: every clamp at its top.
      {{2000, 1200}, {56, 876, 556, 1144}, {1424, 876, 1944, 1144}},
  };
  for (const auto& c : cases) {
    const PanelLayout layout = panel_layout({0, 0, c.size.x, c.size.y});
    // Both panels go through the same four edge checks, and the message names the window width of
    // the failing case.
    for (const auto& [got, want] : {std::pair{layout.news, c.news}, {layout.status, c.status}}) {
      EXPECT_NEAR(got.left, want.left, 0.01) << c.size.x;
      EXPECT_NEAR(got.top, want.top, 0.01) << c.size.x;
      EXPECT_NEAR(got.right, want.right, 0.01) << c.size.x;
      EXPECT_NEAR(got.bottom, want.bottom, 0.01) << c.size.x;
    }
  }
  // Very narrow: the available width never drops below 200.
  const PanelLayout tiny = panel_layout({0, 0, 100, 600});
  EXPECT_NEAR(tiny.news.width() + tiny.status.width(), 200, 0.01);
}

// The cases expect 0.85 × height × ratio, with the ratio held to 0.38..0.52 and the result held to
// 48..140: 0.85 × 100 × 0.46 = 39.1 rises to 48.
TEST(DragZone, HeightFollowsTheHeaderRatioWithinItsClamps) {
  EXPECT_FLOAT_EQ(drag_zone_height(600, 0.46F), 140);  // 234.6 clamps to 140
  EXPECT_FLOAT_EQ(drag_zone_height(600, 0.1F), 140);   // ratio clamps to 0.38: 193.8
  EXPECT_FLOAT_EQ(drag_zone_height(100, 0.46F), 48);
  EXPECT_NEAR(drag_zone_height(300, 0.38F), 96.9, 0.01);
  EXPECT_NEAR(drag_zone_height(300, 0.9F), 0.85 * 300 * 0.52, 0.01);
}

TEST(Rects, PopupHangsUnderTheSettingsButtonAndDialogsAreCentredLower) {
  // The popup is 268 wide, its right edge sits 76 past the button's right edge, and its top sits
  // 10 below the button.
  EXPECT_EQ(settings_popup_rect({1152, 22, 182 + 970, 52}), (Rect{1152 + 76 - 268, 62, 1228, 294}));
  // Both dialogs are centred horizontally and sit 20 below the vertical centre: (720 − 236) / 2 =
  // 242, and 262 is expected.
  EXPECT_EQ(dialog_rect({0, 0, 1280, 720}, ModalKind::repair_prompt), (Rect{405, 262, 875, 498}));
  EXPECT_EQ(dialog_rect({0, 0, 1280, 720}, ModalKind::log_details), (Rect{320, 180, 960, 580}));
}

// The panel's fixed height holds the three rows exactly: nothing hangs out
// of its frame at any width.
TEST(StatusPanelLayout, RowsStackInsideTheFrame) {
  const Rect panel{500, 300, 960, 300 + panel_height};
  const StatusPanelLayout l = status_panel_layout(panel);
  // Content is inset 22 at the sides and 18 at the top. Header, progress and actions are 70, 18
  // and 80 tall with 32 between rows, so the actions end where the content ends.
  EXPECT_EQ(l.content, (Rect{522, 318, 938, 550}));
  EXPECT_EQ(l.header, (Rect{522, 318, 938, 388}));
  EXPECT_EQ(l.progress, (Rect{522, 420, 938, 438}));
  EXPECT_EQ(l.actions, (Rect{522, 470, 938, 550}));
  EXPECT_EQ(l.actions.bottom, l.content.bottom);
}

TEST(ActionColumns, PlayWidthIsClampedAndTheColumnsShareTheRest) {
  struct Case {
    float width;
    float play;
    float column;
  };
  // Play is 44% of the width, held to 170..230, and the two columns split what is left after 20 of
  // gaps: (400 − 176 − 20) / 2 = 102. At 150 the share goes negative and is held at 1.
  const Case cases[] = {{400, 176, 102}, {600, 230, 175}, {300, 170, 55}, {150, 170, 1}};
  for (const auto& c : cases) {
    const ActionColumns a = action_columns({0, 0, c.width, 80});
    EXPECT_FLOAT_EQ(a.play_width, c.play) << c.width;
    EXPECT_FLOAT_EQ(a.column, c.column) << c.width;
  }
}

TEST(Insets, NewsContentAndDialogContentWithItsTwoButtons) {
  // News content is inset 20 at the sides and 16 top and bottom; dialog content is inset 26 at the
  // sides and 24 top and bottom.
  EXPECT_EQ(news_panel_content({40, 300, 440, 568}), (Rect{60, 316, 420, 552}));
  const DialogLayout d = dialog_layout(dialog_rect({0, 0, 1280, 720}, ModalKind::repair_prompt));
  EXPECT_EQ(d.content, (Rect{431, 286, 849, 474}));
  EXPECT_FLOAT_EQ(d.button_width * 2 + 12, d.content.width());
}

TEST(FirstFit, ShrinksOnlyWindowsTooLargeForTheMonitorAndNeverBelowTheMinimum) {
  EXPECT_EQ(first_fit_size({1280, 720}, {1920, 1080}), std::nullopt);
  const auto fitted = first_fit_size({1280, 720}, {1280, 800});
  ASSERT_TRUE(fitted);
  // On 1280 × 800 the width bound of 0.92 is the smaller, so the window becomes 1177.6 × 662.4.
  const float scale = std::min(0.92F * 1280 / 1280, 0.88F * 800 / 720);
  EXPECT_FLOAT_EQ(fitted->x, 1280 * scale);
  EXPECT_FLOAT_EQ(fitted->y, 720 * scale);
  // On 800 × 600 the scale is 0.575, which gives 736 × 414, and that is raised to the 860 × 600
  // minimum.
  EXPECT_EQ(first_fit_size({1280, 720}, {800, 600}), (Vec2{860, 600}));
}

}  // namespace
}  // namespace zu::app
