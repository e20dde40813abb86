// Keys and pointer clicks reach the launcher's real frames through the
// toolkit's input, and each one does what the screen promises.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "launcher_fixture.h"

namespace zu::ui::test {
namespace {

using app::ModalKind;
using app::Phase;
using app::PhaseKind;

// Builds the readable label used in failure messages, telling repair runs of working apart from
// plain ones. The "?" after the switch covers a kind holding a value that no case names.
std::string phase_name(Phase phase) {
  switch (phase.kind) {
    case PhaseKind::checking: return "checking";
    case PhaseKind::ready: return "ready";
    case PhaseKind::working: return phase.repair ? "repairing" : "working";
    case PhaseKind::failed: return "failed";
    case PhaseKind::cancelled: return "cancelled";
    case PhaseKind::client_missing: return "client missing";
    case PhaseKind::self_updating: return "self-updating";
  }
  return "?";
}

// Each row is a starting phase, whether the settings popup is open, which modal is open, the key
// pressed, and the expected number of game starts. Only ready with nothing open, and only the two
// Enter keys, start the game; Space never does.
TEST(LauncherKeys, EnterPlaysOnlyWhenReadyWithNothingOpen) {
  struct Case {
    Phase phase;
    bool popup;
    ModalKind modal;
    int key;
    std::size_t launches;
  };
  const Case cases[] = {
      {Phase{PhaseKind::ready}, false, ModalKind::none, GLFW_KEY_ENTER, 1},
      {Phase{PhaseKind::ready}, false, ModalKind::none, GLFW_KEY_KP_ENTER, 1},
      {Phase{PhaseKind::ready}, false, ModalKind::none, GLFW_KEY_SPACE, 0},
      {Phase{PhaseKind::ready}, true, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::ready}, false, ModalKind::repair_prompt, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::ready}, false, ModalKind::log_details, GLFW_KEY_KP_ENTER, 0},
      {Phase{PhaseKind::checking}, false, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase::working(false), false, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::failed}, false, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::cancelled}, false, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::client_missing}, false, ModalKind::none, GLFW_KEY_ENTER, 0},
      {Phase{PhaseKind::self_updating}, false, ModalKind::none, GLFW_KEY_ENTER, 0},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case keeps the launch and close counters at zero, so each row is checked
    // on its own.
    LauncherFixture f;
    f.state().phase = c.phase;
    f.state().settings_open = c.popup;
    f.state().modal = c.modal;
    f.press_key(c.key);
    // Labels a failing row, for example "ready popup 1 modal … key 257" for the main Enter key,
    // which GLFW numbers 257; the keypad Enter is 335.
    const std::string what = phase_name(c.phase) + " popup " + std::to_string(c.popup) + " modal " +
                             std::to_string(static_cast<int>(c.modal)) + " key " + std::to_string(c.key);
    EXPECT_EQ(f.launched.size(), c.launches) << what;
    // The shipped config is left as it is here, so each expected start should also close the
    // window once; AHeldEnterStartsTheGameOnce turns close_on_launch off to keep the window.
    EXPECT_EQ(f.window.closes, static_cast<int>(c.launches)) << what;  // a started game closes the launcher
    EXPECT_EQ(f.state().modal, c.modal) << what;                       // Enter closes nothing
  }
}

// A held key must not repeat the start. close_on_launch is off so the window stays up, which lets
// any repeated start show up as a second entry in launched.
TEST(LauncherKeys, AHeldEnterStartsTheGameOnce) {
  LauncherFixture f;
  f.state().phase = Phase{PhaseKind::ready};
  f.state().config.close_on_launch = false;
  // The key is set down in this frame and left down through the 90 frames that follow, until the
  // release frame below.
  f.window.frame(*f.app, [](ImGuiIO& io) { io.KeysDown[GLFW_KEY_ENTER] = true; });
  f.frames(90);  // 1.5 s: past the toolkit's key repeat delay
  f.window.frame(*f.app, [](ImGuiIO& io) { io.KeysDown[GLFW_KEY_ENTER] = false; });
  EXPECT_EQ(f.launched.size(), 1u);
  EXPECT_EQ(f.window.closes, 0);
}

// The launch callback returns launch_result, so setting an Error here makes the start fail. The
// failure must move the phase to failed, keep the detail verbatim, log it with an "Error: " prefix
// and leave the window open.
TEST(LauncherKeys, AGameThatCannotStartShowsTheFailureAndKeepsTheWindow) {
  LauncherFixture f;
  f.state().phase = Phase{PhaseKind::ready};
  f.launch_result = Error("no se encontró el cliente del juego. Ejecuta Actualizar o Reparar.");
  f.press_key(GLFW_KEY_ENTER);
  EXPECT_EQ(f.state().phase, Phase{PhaseKind::failed});
  // The title is Spanish because the fixture's default language is es.
  EXPECT_EQ(f.state().failure_title, "No se pudo iniciar el juego");
  EXPECT_EQ(f.state().failure_detail, "no se encontró el cliente del juego. Ejecuta Actualizar o Reparar.");
  EXPECT_EQ(f.state().log_lines.back().text,
            "Error: no se encontró el cliente del juego. Ejecuta Actualizar o Reparar.");
  EXPECT_EQ(f.window.closes, 0);
  EXPECT_EQ(f.window.attention, 1);  // the taskbar flashes on a failure
}

// The last row has nothing open: Escape must then neither close the window nor start the game.
TEST(LauncherKeys, EscapeClosesTheDialogOrThePopup) {
  struct Case {
    ModalKind modal;
    bool popup;
    ModalKind modal_after;
    bool popup_after;
  };
  const Case cases[] = {
      {ModalKind::log_details, false, ModalKind::none, false},
      {ModalKind::repair_prompt, false, ModalKind::none, false},
      {ModalKind::none, true, ModalKind::none, false},
      {ModalKind::none, false, ModalKind::none, false},
  };
  for (const auto& c : cases) {
    LauncherFixture f;
    f.state().phase = Phase{PhaseKind::ready};
    f.state().modal = c.modal;
    f.state().settings_open = c.popup;
    f.press_key(GLFW_KEY_ESCAPE);
    const std::string what = std::to_string(static_cast<int>(c.modal)) + " " + std::to_string(c.popup);
    EXPECT_EQ(f.state().modal, c.modal_after) << what;
    EXPECT_EQ(f.state().settings_open, c.popup_after) << what;
    EXPECT_EQ(f.window.closes, 0) << what;
    EXPECT_TRUE(f.launched.empty()) << what;
  }
}

// What a click changed, compared with the state before it.
struct Outcome {
  std::size_t checks = 0;
  bool cancel = false;
  ModalKind modal = ModalKind::none;
  int closes = 0;
  std::size_t launches = 0;
  // The defaulted equality lets one EXPECT_EQ compare every field, and the stream operator below
  // prints both sides when they differ.
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{checks " << o.checks << ", cancel " << o.cancel << ", modal " << static_cast<int>(o.modal)
             << ", closes " << o.closes << ", launches " << o.launches << "}";
}

// Each builder sets the one field its name describes and leaves the rest at their defaults, so an
// expected value says exactly what must change.
Outcome starts_check() {
  Outcome o;
  o.checks = 1;
  return o;
}
Outcome sets_cancel() {
  Outcome o;
  o.cancel = true;
  return o;
}
Outcome opens(ModalKind modal) {
  Outcome o;
  o.modal = modal;
  return o;
}
Outcome closes_window() {
  Outcome o;
  o.closes = 1;
  return o;
}
// A start counts both as a launch and as one close, because the shipped config closes the launcher
// after a start.
Outcome starts_game() {  // and closes the launcher
  Outcome o;
  o.closes = 1;
  o.launches = 1;
  return o;
}

// Each row clicks one named control in one phase and compares the whole Outcome. Clicking a
// control that a phase disables must leave every field at its default.
TEST(LauncherClicks, ActionButtonsFollowThePhaseTable) {
  struct Case {
    Phase phase;
    bool cancel_requested;
    const char* button;
    Outcome expected;
  };
  // The all-default Outcome: no check, no cancel, no modal, no close and no launch.
  const Outcome nothing{};
  const Case cases[] = {
      {Phase{PhaseKind::ready}, false, "second_button", starts_check()},
      {Phase{PhaseKind::client_missing}, false, "second_button", starts_check()},
      {Phase{PhaseKind::failed}, false, "second_button", starts_check()},
      {Phase{PhaseKind::cancelled}, false, "second_button", starts_check()},
      {Phase::working(false), false, "second_button", sets_cancel()},
      {Phase::working(true), false, "second_button", sets_cancel()},
      {Phase::working(false), true, "second_button", sets_cancel()},  // "Cancelando…" is disabled
      {Phase{PhaseKind::checking}, false, "second_button", nothing},
      {Phase{PhaseKind::self_updating}, false, "second_button", nothing},
      {Phase{PhaseKind::ready}, false, "repair_button", opens(ModalKind::repair_prompt)},
      {Phase{PhaseKind::failed}, false, "repair_button", opens(ModalKind::repair_prompt)},
      {Phase{PhaseKind::client_missing}, false, "repair_button", opens(ModalKind::repair_prompt)},
      {Phase{PhaseKind::checking}, false, "repair_button", nothing},
      {Phase::working(false), false, "repair_button", nothing},
      {Phase{PhaseKind::self_updating}, false, "repair_button", nothing},
      {Phase{PhaseKind::ready}, false, "exit_button", closes_window()},
      {Phase::working(false), false, "exit_button", sets_cancel()},  // closes when the worker returns
      {Phase{PhaseKind::ready}, false, "play_button", starts_game()},
      {Phase{PhaseKind::failed}, false, "play_button", nothing},
      {Phase::working(false), false, "play_button", nothing},
      {Phase{PhaseKind::failed}, false, "details_link", opens(ModalKind::log_details)},
      {Phase{PhaseKind::cancelled}, false, "details_link", opens(ModalKind::log_details)},
      {Phase{PhaseKind::ready}, false, "close_button", closes_window()},
      {Phase::working(true), false, "close_button", sets_cancel()},
  };
  for (const auto& c : cases) {
    LauncherFixture f;
    f.state().phase = c.phase;
    // cancel_requested is shared through a pointer to an atomic. It is stored before the click so
    // rows with the flag already set can check that the disabled Cancelling button changes
    // nothing.
    f.state().cancel_requested->store(c.cancel_requested);
    // Checks are counted as a difference, so any check already queued while the fixture ran its
    // first frames is not charged to the click.
    const std::size_t checks_before = f.tasks->checks.size();
    f.click(c.button);
    const Outcome seen{f.tasks->checks.size() - checks_before, f.state().cancel_requested->load(), f.state().modal,
                       f.window.closes, f.launched.size()};
    EXPECT_EQ(seen, c.expected) << phase_name(c.phase) << " " << c.button;
    // A click that queues a check must also move the phase to checking at once.
    if (c.expected.checks > 0) {
      EXPECT_EQ(f.state().phase, Phase{PhaseKind::checking}) << c.button;
    }
  }
}

// The window is fitted once to its monitor (1920 × 1080 here), and a window
// started minimised is fitted when it first has a size.
TEST(LauncherWindow, TheFirstFitWaitsForAWindowWithASize) {
  // The same assertions run for a normal start and a minimised one, which reaches them only after
  // it is restored and resized.
  for (const bool minimised : {false, true}) {
    // Started minimised, the window has no size for its first frames.
    LauncherFixture f(sized(minimised ? Vec2{0, 0} : Vec2{2400, 1400}));
    if (minimised) {
      f.window.is_minimised = true;
      f.frames(3);
      // While minimised, no size may be set yet; fitting must wait.
      EXPECT_FALSE(f.window.inner_size.has_value());
      f.window.is_minimised = false;
      f.window.resize({2400, 1400});
      f.frames(1);
    }
    ASSERT_TRUE(f.window.inner_size.has_value()) << minimised;
    // The fitted height is 88 % of the 1080-pixel monitor height, 950.4 pixels, whatever size the
    // window started at.
    EXPECT_FLOAT_EQ(f.window.inner_size->y, 0.88F * 1080) << minimised;
    // The recorded size is cleared and two more frames run; a second fit would set it again.
    f.window.inner_size.reset();
    f.frames(2);
    EXPECT_FALSE(f.window.inner_size.has_value()) << minimised;  // once only
  }
}

TEST(LauncherClicks, MinimizeAndDragReachTheWindow) {
  LauncherFixture f;
  f.click("minimize_button");
  EXPECT_EQ(f.window.minimizes, 1);
  EXPECT_EQ(f.window.closes, 0);
  // A press in the empty strip along the top that moves starts one drag.
  f.window.press_and_drag(*f.app, {300, 60}, {340, 90});
  EXPECT_EQ(f.window.drags, 1);
}

// Covers every way the settings popup closes: its own button, a left click outside, a right click
// outside, and a click on another control, which also does that control's work.
TEST(LauncherClicks, TheSettingsButtonTogglesThePopupAndAClickOutsideClosesIt) {
  LauncherFixture f;
  f.state().phase = Phase{PhaseKind::ready};
  f.click("settings_button");
  EXPECT_TRUE(f.state().settings_open);
  // Inside the popup, away from its controls: it stays open.
  const Rect popup = drawn_item(*f.app, "popup").rect;
  f.click_at({popup.left + 12, popup.top + 8});
  EXPECT_TRUE(f.state().settings_open);
  // The button closes it once; the outside-click rule does not reopen it.
  f.click("settings_button");
  EXPECT_FALSE(f.state().settings_open);
  // Extra frames show that the outside-click rule does not reopen the popup after the button
  // closed it.
  f.frames(3);
  EXPECT_FALSE(f.state().settings_open);
  // Any button, anywhere outside the popup and the Settings button.
  f.click("settings_button");
  ASSERT_TRUE(f.state().settings_open);
  f.click_at({640, 250});
  EXPECT_FALSE(f.state().settings_open);
  f.click("settings_button");
  ASSERT_TRUE(f.state().settings_open);
  const Vec2 outside{640, 250};
  f.window.frame(*f.app, [&](ImGuiIO& io) { io.MousePos = {outside.x, outside.y}; });
  // ImGui's mouse button 1 is the right button, so this press and release is a non-left click
  // outside the popup.
  f.window.frame(*f.app, [](ImGuiIO& io) { io.MouseDown[1] = true; });
  f.window.frame(*f.app, [](ImGuiIO& io) { io.MouseDown[1] = false; });
  EXPECT_FALSE(f.state().settings_open);
  // A click on a control below the popup both closes it and does its work.
  f.click("settings_button");
  f.click("repair_button");
  EXPECT_FALSE(f.state().settings_open);
  EXPECT_EQ(f.state().modal, ModalKind::repair_prompt);
}

// Choices in the popup apply to the live settings and are written to the settings file in data_dir
// at once; the popup stays open throughout.
TEST(LauncherClicks, PopupChoicesChangeAndSaveTheSettings) {
  LauncherFixture f;
  f.state().settings_open = true;
  const auto file = app::settings_path(f.state().config.data_dir);
  // Spanish is already chosen: the click still saves.
  f.click("popup.spanish");
  ASSERT_TRUE(std::filesystem::exists(file));
  // The saved file is read back and parsed, so the test checks what is on disk and not only the
  // state in memory.
  EXPECT_EQ(app::parse_settings(zu::test::read_file(file))->lang, app::Language::es);
  f.click("popup.english");
  f.click("popup.particles_off");
  EXPECT_EQ(f.state().settings.lang, app::Language::en);
  EXPECT_FALSE(f.state().settings.particles);
  const auto saved = app::parse_settings(zu::test::read_file(file));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->lang, app::Language::en);
  EXPECT_FALSE(saved->particles);
  EXPECT_TRUE(f.state().settings_open);
}

// Each click logs its own line, so repeated clicks are not merged; the popup stays open
// afterwards.
TEST(LauncherClicks, TheGraphicsButtonWithoutTheToolLogsOneLinePerClick) {
  LauncherFixture f;
  f.state().settings_open = true;
  const std::size_t before = f.state().log_lines.size();
  f.click("popup.graphics");
  f.click("popup.graphics");
  ASSERT_EQ(f.state().log_lines.size(), before + 2);
  EXPECT_EQ(f.state().log_lines.back().text, "No se encontró gfxsetup.exe en la carpeta del juego.");
  EXPECT_TRUE(f.state().settings_open);
}

// The first block confirms the prompt, the second dismisses it; only the confirm queues a task.
TEST(LauncherClicks, TheRepairPromptStartsARepairOrGoesAway) {
  {
    LauncherFixture f;
    f.state().phase = Phase{PhaseKind::ready};
    f.click("repair_button");
    ASSERT_EQ(f.state().modal, ModalKind::repair_prompt);
    // Outside the dialog nothing reacts, not even the play button under the dimming.
    f.click_at(f.centre_of("play_button"));
    f.click_at({40, 300});
    EXPECT_EQ(f.state().modal, ModalKind::repair_prompt);
    EXPECT_TRUE(f.launched.empty());
    f.click("dialog.right");
    EXPECT_EQ(f.state().modal, ModalKind::none);
    // The right dialog button queues exactly one update with repair set, and the phase becomes a
    // repairing run.
    ASSERT_EQ(f.tasks->updates.size(), 1u);
    EXPECT_TRUE(f.tasks->updates[0].repair);
    EXPECT_EQ(f.state().phase, Phase::working(true));
  }
  {
    LauncherFixture f;
    f.state().phase = Phase{PhaseKind::ready};
    f.state().modal = ModalKind::repair_prompt;
    f.click("dialog.left");
    EXPECT_EQ(f.state().modal, ModalKind::none);
    EXPECT_TRUE(f.tasks->updates.empty());
    EXPECT_EQ(f.state().phase, Phase{PhaseKind::ready});
  }
}

// Copy joins the log lines with '\n' and no trailing newline; a line's error flag does not change
// its text. The dialog stays open after copying.
TEST(LauncherClicks, CopyPutsTheLogLinesOnTheClipboardAndCloseClosesTheDialog) {
  LauncherFixture f;
  f.state().phase = Phase{PhaseKind::failed};
  f.state().log_lines = {{"Cobalt Reach Launcher v0.1.1"},
                         {"Verificando el cliente con el servidor…"},
                         {"Error: no se pudo descargar el manifiesto", true}};
  f.click("details_link");
  ASSERT_EQ(f.state().modal, ModalKind::log_details);
  f.click("dialog.left");
  ASSERT_EQ(f.window.clipboard.size(), 1u);
  EXPECT_EQ(f.window.clipboard[0],
            "Cobalt Reach Launcher v0.1.1\nVerificando el cliente con el servidor…\n"
            "Error: no se pudo descargar el manifiesto");
  EXPECT_EQ(f.state().modal, ModalKind::log_details);
  // An empty log copies an empty text.
  f.state().log_lines.clear();
  f.click("dialog.left");
  ASSERT_EQ(f.window.clipboard.size(), 2u);
  EXPECT_EQ(f.window.clipboard[1], "");
  f.click("dialog.right");
  EXPECT_EQ(f.state().modal, ModalKind::none);
}

// Only web addresses open. The register URL, padded and using ftp, and the javascript and file
// links are each refused with one log line, while a title with no URL logs nothing, so three lines
// are expected.
TEST(LauncherClicks, RegisterAndNewsLinksOpenOnlyWebPages) {
  LauncherFixture f(configured([](app::LauncherConfig& c) { c.register_url = "  ftp://cobalt.example/register "; }));
  f.state().phase = Phase{PhaseKind::ready};
  f.state().news = {{"Sin enlace", std::nullopt}, {"Enlace raro", "javascript:alert(1)"}};
  f.state().news_link = "file:///etc/passwd";
  const std::size_t before = f.state().log_lines.size();
  f.click("register_button");
  f.click("news_title.0");  // no URL: the title does not react
  f.click("news_title.1");
  f.click("news_link");
  std::vector<std::string> added;
  for (std::size_t i = before; i < f.state().log_lines.size(); ++i) added.push_back(f.state().log_lines[i].text);
  EXPECT_EQ(added, (std::vector<std::string>{"No se pudo abrir el registro: no es una dirección web",
                                             "No se pudo abrir el enlace: no es una dirección web",
                                             "No se pudo abrir el enlace: no es una dirección web"}));
}

// A register URL of only whitespace counts as none: the click logs nothing and opens no dialog.
TEST(LauncherClicks, WithoutARegisterPageTheButtonDoesNothing) {
  LauncherFixture f(configured([](app::LauncherConfig& c) { c.register_url = " \t"; }));
  f.state().phase = Phase{PhaseKind::ready};
  const auto lines = f.state().log_lines;
  f.click("register_button");
  EXPECT_EQ(f.state().log_lines, lines);
  EXPECT_EQ(f.state().modal, ModalKind::none);
}

}  // namespace
}  // namespace zu::ui::test
