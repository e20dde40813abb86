/*
 * Tests the screen rules that turn window sizes and launcher state into layout rectangles, button
 * choices, status texts, progress and taskbar values. Layout functions take sizes and return
 * rectangles; the state-based rules read an AppState, which the fixture builds and
 * apply_screenshot_screen or start_update moves into a phase first. TaskbarSync sits between
 * taskbar_target and a TaskbarProgress, forwarding only changes.
 */
#include "app/screen_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "texts/compose.h"
#include "unit/app_state/fakes.h"

namespace zu::app {
namespace {

using platform::TaskbarState;
using ui::Rect;
using ui::Vec2;

class ScreenRulesTest : public ::testing::Test {
 protected:
  // window and tasks are declared before state, so they are constructed before state's constructor
  // receives them; default LauncherSettings give the Spanish texts the later expectations use.
  ScreenRulesTest()
      : state(shipped_build_config("."), LauncherSettings{}, window, tasks,
              std::make_shared<StatusSlot>(StatusCode::online)) {}

  test::FakeWindow window;
  test::FakeTasks tasks;
  AppState state;
};

TEST(PanelLayout, ClampsMarginsAndWidthsAndShrinksBothPanelsTogether) {
  struct Case {
    Vec2 size;
    Rect news;
    Rect status;
  };
  // Each rectangle is {left, top, right, bottom}. At 1280 × 720 the news panel runs from 48.64 to
  // 48.64 + 460.8 = 509.44 and the status panel ends at 1280 − 48.64 = 1231.36; in every case both
  // panels are 268 high and end one vertical margin above the bottom.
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

// The cases fit height × ratio × 0.85 with the ratio clamped to 0.38–0.52 and the result to
// 48–140: 600 × 0.46 × 0.85 = 234.6 falls to 140, 100 × 0.46 × 0.85 = 39.1 rises to 48, and a
// ratio of 0.9 becomes 0.52, giving 132.6 at 300.
TEST(DragZone, HeightFollowsTheHeaderRatioWithinItsClamps) {
  EXPECT_FLOAT_EQ(drag_zone_height(600, 0.46F), 140);  // 234.6 clamps to 140
  EXPECT_FLOAT_EQ(drag_zone_height(600, 0.1F), 140);   // ratio clamps to 0.38: 193.8
  EXPECT_FLOAT_EQ(drag_zone_height(100, 0.46F), 48);
  EXPECT_NEAR(drag_zone_height(300, 0.38F), 96.9, 0.01);
  EXPECT_NEAR(drag_zone_height(300, 0.9F), 0.85 * 300 * 0.52, 0.01);
}

TEST(Rects, PopupHangsUnderTheSettingsButtonAndDialogsAreCentredLower) {
  // The button is {1152, 22, 1152, 52}; the 268-wide popup ends 76 to its right at 1228 and starts
  // 10 below it at 62, running down to 294.
  EXPECT_EQ(settings_popup_rect({1152, 22, 182 + 970, 52}), (Rect{1152 + 76 - 268, 62, 1228, 294}));
  // Both dialogs are centred across, (1280 − 470) / 2 = 405, and sit 20 below the vertical centre:
  // 262 rather than (720 − 236) / 2 = 242.
  EXPECT_EQ(dialog_rect({0, 0, 1280, 720}, ModalKind::repair_prompt), (Rect{405, 262, 875, 498}));
  EXPECT_EQ(dialog_rect({0, 0, 1280, 720}, ModalKind::log_details), (Rect{320, 180, 960, 580}));
}

TEST(FirstFit, ShrinksOnlyWindowsTooLargeForTheMonitorAndNeverBelowTheMinimum) {
  // A window that fits the monitor at its own size is left alone.
  EXPECT_EQ(first_fit_size({1280, 720}, {1920, 1080}), std::nullopt);
  // On 1280 × 800 the scale is the smaller of 0.92 × 1280 / 1280 = 0.92 and 0.88 × 800 / 720 ≈
  // 0.978, giving 1177.6 × 662.4.
  const auto fitted = first_fit_size({1280, 720}, {1280, 800});
  ASSERT_TRUE(fitted);
  const float scale = std::min(0.92F * 1280 / 1280, 0.88F * 800 / 720);
  EXPECT_FLOAT_EQ(fitted->x, 1280 * scale);
  EXPECT_FLOAT_EQ(fitted->y, 720 * scale);
  // Scaled by 0.575 the window would be 736 × 414, below the minimum, so the 860 × 600 minimum is
  // returned instead.
  EXPECT_EQ(first_fit_size({1280, 720}, {800, 600}), (Vec2{860, 600}));
}

TEST(SecondButton, FollowsThePhaseTable) {
  struct Case {
    Phase phase;
    bool cancel_requested;
    TextKey label;
    bool enabled;
    std::optional<TextKey> tip;
    SecondAction action;
  };
  // Ready and missing-client phases offer an update check, failed and cancelled ones a retry
  // without a tip, a working update a cancel until one is requested, and checking or self-updating
  // a disabled button with no action.
  const Case cases[] = {
      {Phase{PhaseKind::ready}, false, TextKey::update_label, true, TextKey::update_tip, SecondAction::check},
      {Phase{PhaseKind::client_missing}, false, TextKey::update_label, true, TextKey::update_tip, SecondAction::check},
      {Phase{PhaseKind::failed}, false, TextKey::retry_label, true, std::nullopt, SecondAction::check},
      {Phase{PhaseKind::cancelled}, false, TextKey::retry_label, true, std::nullopt, SecondAction::check},
      {Phase::working(false), false, TextKey::cancel_label, true, std::nullopt, SecondAction::cancel},
      {Phase::working(true), true, TextKey::cancelling_label, false, std::nullopt, SecondAction::none},
      {Phase{PhaseKind::checking}, false, TextKey::update_label, false, std::nullopt, SecondAction::none},
      {Phase{PhaseKind::self_updating}, false, TextKey::update_label, false, std::nullopt, SecondAction::none},
  };
  for (const auto& c : cases) {
    const SecondButton b = second_button(c.phase, c.cancel_requested);
    const int kind = static_cast<int>(c.phase.kind);
    EXPECT_EQ(b.label, c.label) << kind;
    EXPECT_EQ(b.enabled, c.enabled) << kind;
    EXPECT_EQ(b.tip, c.tip) << kind;
    EXPECT_EQ(b.action, c.action) << kind;
  }
}

TEST(Links, OnlyWebAddressesAreOpenedAndTheRegisterUrlIsTrimmed) {
  EXPECT_TRUE(is_web_url("https://example.org/news"));
  EXPECT_TRUE(is_web_url("HTTP://example.org"));
  EXPECT_FALSE(is_web_url("file:///C:/Windows/system32/calc.exe"));
  EXPECT_FALSE(is_web_url("javascript:alert(1)"));
  EXPECT_FALSE(is_web_url("https://"));
  EXPECT_FALSE(is_web_url("https://a.org/x y"));
  EXPECT_FALSE(is_web_url(""));
  EXPECT_EQ(trimmed_register_url("  https://a.org/reg\t\n"), "https://a.org/reg");
  EXPECT_EQ(trimmed_register_url(" \t "), "");
}

TEST_F(ScreenRulesTest, StatusTextsAndProgressFollowThePhase) {
  // The "patching" screen sits at item 3 of 7, so the fraction is two finished items plus 409600 /
  // 1048576 = 0.390625 of the third, over seven: about 0.3415, shown as 34%.
  apply_screenshot_screen(state, "patching");
  EXPECT_EQ(status_tone(state.phase), StatusTone::working);
  StatusTexts texts = status_texts(state);
  EXPECT_EQ(texts.title, "Actualizando el cliente");
  EXPECT_EQ(texts.detail, state.config.default_grf + " · 3 de 7\n12,4 / 38,0 MB · 2,1 MB/s · 12 s");
  ProgressRow row = progress_row(state);
  EXPECT_NEAR(row.fraction, (2 + 409600.0 / 1048576) / 7, 1e-9);
  EXPECT_EQ(row.text, "34%");
  EXPECT_TRUE(row.shimmer);

  state.settings.lang = Language::en;
  apply_screenshot_screen(state, "idle");
  texts = status_texts(state);
  EXPECT_EQ(texts.title, std::string(tr(Language::en, TextKey::ready_title)));
  row = progress_row(state);
  // Ready shows a full bar rather than an empty one.
  EXPECT_EQ(row.fraction, 1.0);
  EXPECT_EQ(row.text, "100%");

  state.settings.lang = Language::es;
  apply_screenshot_screen(state, "error");
  texts = status_texts(state);
  EXPECT_EQ(status_tone(state.phase), StatusTone::problem);
  EXPECT_EQ(texts.title, "No se pudo actualizar");
  EXPECT_EQ(texts.detail, shorten_failure_detail(state.failure_detail));
  EXPECT_EQ(progress_row(state).text, "—");
}

TEST_F(ScreenRulesTest, WorkingWithoutAFileYetPreparesTheDownload) {
  // Before any item has started, the detail's first line is the preparing text and the fraction is
  // 0.
  state.start_update(false);
  EXPECT_EQ(status_texts(state).detail.substr(0, status_texts(state).detail.find('\n')), "Preparando la descarga…");
  EXPECT_EQ(progress_row(state).fraction, 0.0);
}

TEST_F(ScreenRulesTest, ClosingDuringAnUpdateShowsThatItIsStopping) {
  state.start_update(false);
  // Asking to close while an update runs returns false and requests a cancel, so the tone stays
  // working and the second button turns into a disabled cancelling label.
  ASSERT_FALSE(state.ask_to_close());
  EXPECT_EQ(status_tone(state.phase), StatusTone::working);
  EXPECT_EQ(status_texts(state).title, "Cerrando…");
  EXPECT_EQ(status_texts(state).detail, "Terminando el archivo en curso antes de salir");
  const SecondButton second = second_button(state.phase, state.cancel_requested->load());
  EXPECT_EQ(second.label, TextKey::cancelling_label);
  EXPECT_FALSE(second.enabled);
}

TEST_F(ScreenRulesTest, TaskbarTargetsByPhase) {
  state.phase = Phase{PhaseKind::ready};
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::none, 0}));
  state.phase = Phase{PhaseKind::checking};
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::indeterminate, 0}));
  state.phase = Phase{PhaseKind::failed};
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::error);
  state.phase = Phase::working(false);
  // Working with item_index 0 means no item has started yet, which shows as indeterminate.
  state.item_index = 0;
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::indeterminate);
  // A sliver of progress that rounds to zero is an empty bar, not "indeterminate".
  state.item_index = 1;
  state.item_count = 3;
  state.item_size = 1000;
  // Item indexes count from 1: (0 + 1 / 1000) / 3 ≈ 0.00033 rounds to 0 on the 1/200 grid.
  state.item_done = 1;
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::normal, 0}));
  state.item_index = 2;
  state.item_done = 333;
  // (1 + 0.333) / 3 = 0.4443 rounds to 0.445 on the 1/200 grid.
  EXPECT_EQ(taskbar_target(state), (TaskbarTarget{TaskbarState::normal, 0.445F}));
  state.phase = Phase{PhaseKind::self_updating};
  // Self-updating with no item size and no total has nothing to measure, so it stays
  // indeterminate.
  state.item_size.reset();
  state.total_bytes = 0;
  EXPECT_EQ(taskbar_target(state).state, TaskbarState::indeterminate);
}

// Records each call as text so the test can check exactly which calls TaskbarSync made and in what
// order.
struct RecordingTaskbar : platform::TaskbarProgress {
  std::vector<std::string> calls;
  void set_state(TaskbarState s) override { calls.push_back("state " + std::to_string(static_cast<int>(s))); }
  void set_value(std::uint64_t done, std::uint64_t total) override {
    calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
  }
};

TEST(TaskbarSync, SendsOnlyChangesAndNormalValuesInThousandths) {
  RecordingTaskbar taskbar;
  TaskbarSync sync(taskbar);
  // Repeated targets send nothing. States show as their enum numbers: indeterminate 1, normal 2,
  // error 3. A normal target sends its value in thousandths, 0.445 as 445/1000, while the error
  // target's value 1 goes out as 100/100.
  sync.update({TaskbarState::indeterminate, 0});
  sync.update({TaskbarState::indeterminate, 0});
  sync.update({TaskbarState::normal, 0.445F});
  sync.update({TaskbarState::normal, 0.445F});
  sync.update({TaskbarState::error, 1});
  EXPECT_THAT(taskbar.calls,
              ::testing::ElementsAre("state 1", "state 2", "value 445/1000", "state 3", "value 100/100"));
}

TEST_F(ScreenRulesTest, ScreenshotScreensSetTheirPhaseAndExtras) {
  struct Case {
    const char* name;
    PhaseKind phase;
    bool offline;
    bool settings_open;
    ModalKind modal;
    std::size_t log_lines;
  };
  // Every screen also sets versions 42 and 43 and queues no checks; only "details" fills three log
  // lines, and "Patching", which differs from "patching" only in case, leaves the phase ready.
  const Case cases[] = {
      {"checking", PhaseKind::checking, false, false, ModalKind::none, 1},
      {"patching", PhaseKind::working, false, false, ModalKind::none, 1},
      {"error", PhaseKind::failed, false, false, ModalKind::none, 1},
      {"details", PhaseKind::failed, false, false, ModalKind::log_details, 3},
      {"repair", PhaseKind::ready, false, false, ModalKind::repair_prompt, 1},
      {"missing", PhaseKind::client_missing, false, false, ModalKind::none, 1},
      {"offline", PhaseKind::ready, true, false, ModalKind::none, 1},
      {"settings", PhaseKind::ready, false, true, ModalKind::none, 1},
      {"idle", PhaseKind::ready, false, false, ModalKind::none, 1},
      {"Patching", PhaseKind::ready, false, false, ModalKind::none, 1},
  };
  for (const auto& c : cases) {
    test::FakeWindow w;
    test::FakeTasks t;
    // Each case gets its own fakes and state, so one screen's extras cannot carry into the next.
    AppState s(shipped_build_config("."), LauncherSettings{Language::en, true, std::nullopt}, w, t,
               std::make_shared<StatusSlot>(StatusCode::online));
    apply_screenshot_screen(s, c.name);
    EXPECT_EQ(s.phase.kind, c.phase) << c.name;
    EXPECT_EQ(s.offline, c.offline) << c.name;
    EXPECT_EQ(s.settings_open, c.settings_open) << c.name;
    EXPECT_EQ(s.modal, c.modal) << c.name;
    EXPECT_EQ(s.log_lines.size(), c.log_lines) << c.name;
    EXPECT_EQ(s.client_version, 42U) << c.name;
    EXPECT_EQ(s.server_version, 43U) << c.name;
    EXPECT_TRUE(t.checks.empty()) << c.name;
    if (c.phase == PhaseKind::failed) {
      EXPECT_EQ(s.failure_title, "No se pudo actualizar") << c.name;
    }
  }
}

}  // namespace
}  // namespace zu::app
