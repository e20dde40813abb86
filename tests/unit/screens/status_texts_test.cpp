/*
 * Checks the title, detail, tone, progress row and second button that the window derives from an
 * AppState. Most tests move the state through the same entry points the app uses (apply with
 * worker and task events, start_update, fail, ask_to_close), then read the results through
 * status_texts, status_tone, progress_row and second_button. Texts are compared in Spanish, the
 * fixture's language, unless a test switches it. Every event uses the same zero time point, so no
 * result depends on timing.
 */
#include "app/status_texts.h"

#include <gtest/gtest.h>

#include "state_fixture.h"
#include "texts/compose.h"

namespace zu::app {
namespace {

// Each TEST_F builds a fresh fixture, so state changed by one test never reaches another.
class StatusTextsTest : public test::StateFixture {};

// The middle of an update, reached through the worker's events: the third of
// seven files, 12.4 MB of the run's 38 MB received.
void set_patching(AppState& s) {
  // The expected detail counts MB of 1048576 bytes: 39845888 is 38,0, and the 12992512 received
  // below is 12,4.
  s.planned_bytes = 39845888;
  s.start_update(false);
  s.apply(StageEvent{3, 7, s.config.engine.default_grf}, Clock::time_point{});
  s.apply(BytesEvent{12992512, 39845888}, Clock::time_point{});
  // Speed is written directly, not measured: 2202009.6 bytes/s is 2,1 MB/s, and the 26853376 bytes
  // left at that rate take about 12.2 s, shown as 12 s.
  s.speed = 2202009.6;
}

// In the table only working without a pending cancel offers cancel, and a requested cancel
// disables the button. Checking and self_updating show the update label but act on nothing. Only
// ready and client_missing carry a tip.
TEST(SecondButton, FollowsThePhaseTable) {
  struct Case {
    Phase phase;
    bool cancel_requested;
    TextKey label;
    bool enabled;
    std::optional<TextKey> tip;
    SecondAction action;
  };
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
    // Several rows share labels, so the phase kind as a number tags each failure message.
    const int kind = static_cast<int>(c.phase.kind);
    EXPECT_EQ(b.label, c.label) << kind;
    EXPECT_EQ(b.enabled, c.enabled) << kind;
    EXPECT_EQ(b.tip, c.tip) << kind;
    EXPECT_EQ(b.action, c.action) << kind;
  }
}

TEST_F(StatusTextsTest, StatusTextsAndProgressFollowThePhase) {
  set_patching(state);
  EXPECT_EQ(status_tone(state.phase), StatusTone::working);
  StatusTexts texts = status_texts(state);
  EXPECT_EQ(texts.title, "Actualizando el cliente");
  EXPECT_EQ(texts.detail, state.config.engine.default_grf + " · 3 de 7\n12,4 / 38,0 MB · 2,1 MB/s · 12 s");
  ProgressRow row = progress_row(state);
  EXPECT_NEAR(row.fraction, 12992512.0 / 39845888, 1e-9);
  // 12992512 / 39845888 is about 0.326, shown as 33%, so the percentage is rounded rather than cut
  // down to 32.
  EXPECT_EQ(row.text, "33%");
  EXPECT_TRUE(row.shimmer);

  // Switching to English checks the ready title through tr rather than a literal, and ready shows
  // a full bar.
  state.settings.lang = Language::en;
  state.phase = Phase{PhaseKind::ready};
  state.client_version = 42;
  texts = status_texts(state);
  EXPECT_EQ(texts.title, std::string(tr(Language::en, TextKey::ready_title)));
  row = progress_row(state);
  EXPECT_EQ(row.fraction, 1.0);
  EXPECT_EQ(row.text, "100%");

  state.settings.lang = Language::es;
  state.phase = Phase{PhaseKind::failed};
  state.failure_title = "No se pudo actualizar";
  state.failure_detail = "no se pudo descargar el manifiesto (tiempo de espera agotado)";
  texts = status_texts(state);
  EXPECT_EQ(status_tone(state.phase), StatusTone::problem);
  EXPECT_EQ(texts.title, "No se pudo actualizar");
  // The failure detail is cut to the panel's length and ends with an ellipsis.
  EXPECT_EQ(texts.detail, "no se pudo descargar el manifiesto (tiempo de espera a…");
  // A failure has no progress to show, so the text becomes a dash.
  EXPECT_EQ(progress_row(state).text, "—");
}

// What the panel shows for each kind of failure, by the task that met it.
// The words of a message never choose: only the kind picks a title or
// replaces the detail. (What a repair decides by kind is tested with the
// archive reader: tests/unit/grf/error_kind_test.cpp.)
TEST_F(StatusTextsTest, EachKindOfFailureShowsItsTitleAndDetail) {
  // Longer than the panel's 56 bytes, and worded like a failed start.
  const std::string chain = "Error al iniciar: executable not found: actualizar archivo data.grf: causa interna";
  const std::string cut = "Error al iniciar: executable not found: actualizar arc…";
  const std::string cause = "causa interna";
  struct Case {
    const char* label;
    TaskEvent event;
    PhaseKind phase;
    TextKey title;
    std::string detail;
  };
  // Every case runs the same long chain and short cause through a different kind, so any
  // difference in title or detail comes from the kind alone.
  const auto update = [&](ErrorKind kind) { return PatchDone{chain, false, {kind, cause}}; };
  const auto game = [&](ErrorKind kind) { return GameStartDone{chain, {kind, cause}}; };
  // proxy_auth shows the short cause instead of the cut chain; cancelled and start_failed replace
  // the detail with fixed text; every other kind keeps the cut chain and changes only the title.
  const Case cases[] = {
      {"update ordinary", update(ErrorKind::ordinary), PhaseKind::failed, TextKey::fail_update_title, cut},
      {"update io", update(ErrorKind::io), PhaseKind::failed, TextKey::fail_update_title, cut},
      {"update damaged", update(ErrorKind::damaged_archive), PhaseKind::failed, TextKey::fail_update_title, cut},
      {"update version", update(ErrorKind::unsupported_version), PhaseKind::failed, TextKey::fail_update_title, cut},
      {"update not found", update(ErrorKind::not_found), PhaseKind::failed, TextKey::fail_update_title, cut},
      {"update proxy", update(ErrorKind::proxy_auth), PhaseKind::failed, TextKey::fail_proxy_title, cause},
      {"update in use", update(ErrorKind::in_use), PhaseKind::failed, TextKey::fail_in_use_title, cut},
      {"update cancelled", PatchDone{chain, true, {ErrorKind::cancelled, cause}}, PhaseKind::cancelled,
       TextKey::cancelled_title, "Pulsa Reintentar para continuar"},
      {"check in use", CheckDone{chain, {ErrorKind::in_use, cause}}, PhaseKind::failed, TextKey::fail_in_use_title,
       cut},
      {"self-update proxy", SelfUpdateDone{chain, {ErrorKind::proxy_auth, cause}}, PhaseKind::failed,
       TextKey::fail_proxy_title, cause},
      {"game ordinary", game(ErrorKind::ordinary), PhaseKind::failed, TextKey::fail_launch_title, cut},
      {"game not found", game(ErrorKind::not_found), PhaseKind::failed, TextKey::fail_launch_title, cut},
      {"game io", game(ErrorKind::io), PhaseKind::failed, TextKey::fail_launch_title, cut},
      {"game in use", game(ErrorKind::in_use), PhaseKind::failed, TextKey::fail_launch_title, cut},
      {"game start refused", game(ErrorKind::start_failed), PhaseKind::failed, TextKey::fail_launch_title,
       "Error al iniciar el cliente"},
  };
  for (const auto& c : cases) {
    // Reset to ready so each event is applied from the same phase, not from the previous case's
    // failure.
    state.phase = Phase{PhaseKind::ready};
    state.apply(c.event, Clock::time_point{});
    EXPECT_EQ(state.phase, Phase{c.phase}) << c.label;
    const StatusTexts texts = status_texts(state);
    EXPECT_EQ(texts.title, tr(Language::es, c.title)) << c.label;
    EXPECT_EQ(texts.detail, c.detail) << c.label;
  }
}

// A failure's log line is an error line because a failure made it; a worker's
// line is not, whatever its first word.
TEST_F(StatusTextsTest, OnlyAFailureMakesAnErrorLineInTheLog) {
  state.apply(LogEvent{"Error en la red: reintentando"}, Clock::time_point{});
  EXPECT_FALSE(state.log_lines.back().error);
  // The failure's message is logged with an "Error: " prefix and marked as an error line.
  state.apply(GameStartDone{"no se encontró el cliente del juego", {ErrorKind::not_found, ""}}, Clock::time_point{});
  EXPECT_EQ(state.log_lines.back(), (LogLine{"Error: no se encontró el cliente del juego", true}));
  // fail called directly, not through a task event, also marks its line.
  state.fail("No se pudo actualizar el launcher", "ruta del ejecutable desconocida");
  EXPECT_TRUE(state.log_lines.back().error);
  // The first line, from the worker event, keeps its flag after later failures are appended.
  EXPECT_FALSE(state.log_lines.front().error);
}

TEST_F(StatusTextsTest, WorkingWithoutAFileYetPreparesTheDownload) {
  state.start_update(false);
  // Only the text before the first newline of the detail is compared.
  EXPECT_EQ(status_texts(state).detail.substr(0, status_texts(state).detail.find('\n')), "Preparando la descarga…");
  EXPECT_EQ(progress_row(state).fraction, 0.0);
}

TEST_F(StatusTextsTest, ClosingDuringAnUpdateShowsThatItIsStopping) {
  state.start_update(false);
  // Asking to close while an update runs returns false, and the request becomes a cancel: the
  // second button below reads cancelling and is disabled.
  ASSERT_FALSE(state.ask_to_close());
  EXPECT_EQ(status_tone(state.phase), StatusTone::working);
  EXPECT_EQ(status_texts(state).title, "Cerrando…");
  EXPECT_EQ(status_texts(state).detail, "Terminando el archivo en curso antes de salir");
  const SecondButton second = second_button(state.phase, state.cancel_requested->load());
  EXPECT_EQ(second.label, TextKey::cancelling_label);
  EXPECT_FALSE(second.enabled);
}

}  // namespace
}  // namespace zu::app
