/*
 * Checks that each sample screen name sets the launcher state it stands for: phase, offline flag,
 * settings panel, modal and number of log lines. The client and server versions are fixed, and no
 * check is queued.
 */
#include "dev_shot/sample_screens.h"

#include <gtest/gtest.h>

#include "unit/app_state/fakes.h"

namespace zu::dev_shot {
namespace {

using app::AppState;
using app::Language;
using app::LauncherSettings;
using app::ModalKind;
using app::PhaseKind;
using app::StatusCode;
using app::StatusSlot;

TEST(SampleScreens, SetTheirPhaseAndExtras) {
  struct Case {
    const char* name;
    PhaseKind phase;
    bool offline;
    bool settings_open;
    ModalKind modal;
    std::size_t log_lines;
  };
  // Patching differs from patching only in case, yet it gives the plain ready screen, as idle
  // does. So names are matched case-sensitively.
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
    app::test::FakeWindow w;
    app::test::FakeTasks t;
    // Each case builds a fresh state with its own fake window and tasks, so nothing one screen
    // sets carries over to the next.
    AppState s(app::shipped_launcher_config(".", ".", "."), LauncherSettings{Language::en, true, std::nullopt}, w, t,
               std::make_shared<StatusSlot>(StatusCode::online));
    apply_screenshot_screen(s, c.name);
    EXPECT_EQ(s.phase.kind, c.phase) << c.name;
    EXPECT_EQ(s.offline, c.offline) << c.name;
    EXPECT_EQ(s.settings_open, c.settings_open) << c.name;
    EXPECT_EQ(s.modal, c.modal) << c.name;
    EXPECT_EQ(s.log_lines.size(), c.log_lines) << c.name;
    EXPECT_EQ(s.client_version, 42U) << c.name;
    EXPECT_EQ(s.server_version, 43U) << c.name;
    // Applying a screen only sets the state; it queues no check on the tasks.
    EXPECT_TRUE(t.checks.empty()) << c.name;
    if (c.phase == PhaseKind::failed) {
      EXPECT_EQ(s.failure_title, "No se pudo actualizar") << c.name;
    }
  }
}

}  // namespace
}  // namespace zu::dev_shot
