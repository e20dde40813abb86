#include "app/status_texts.h"

#include <gtest/gtest.h>

#include "state_fixture.h"
#include "texts/compose.h"

namespace zu::app {
namespace {

class StatusTextsTest : public test::StateFixture {};

// The middle of an update, reached through the worker's events: the third of
// seven files, 12.4 MB of the run's 38 MB received.
void set_patching(AppState& s) {
  s.planned_bytes = 39845888;
  s.start_update(false);
  s.apply(StageEvent{3, 7, s.config.engine.default_grf}, Clock::time_point{});
  s.apply(BytesEvent{12992512, 39845888}, Clock::time_point{});
  s.speed = 2202009.6;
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

TEST_F(StatusTextsTest, StatusTextsAndProgressFollowThePhase) {
  set_patching(state);
  EXPECT_EQ(status_tone(state.phase), StatusTone::working);
  StatusTexts texts = status_texts(state);
  EXPECT_EQ(texts.title, "Actualizando el cliente");
  EXPECT_EQ(texts.detail, state.config.engine.default_grf + " · 3 de 7\n12,4 / 38,0 MB · 2,1 MB/s · 12 s");
  ProgressRow row = progress_row(state);
  EXPECT_NEAR(row.fraction, 12992512.0 / 39845888, 1e-9);
  EXPECT_EQ(row.text, "33%");
  EXPECT_TRUE(row.shimmer);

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
  EXPECT_EQ(texts.detail, shorten_failure_detail(state.failure_detail));
  EXPECT_EQ(progress_row(state).text, "—");
}

TEST_F(StatusTextsTest, WorkingWithoutAFileYetPreparesTheDownload) {
  state.start_update(false);
  EXPECT_EQ(status_texts(state).detail.substr(0, status_texts(state).detail.find('\n')), "Preparando la descarga…");
  EXPECT_EQ(progress_row(state).fraction, 0.0);
}

TEST_F(StatusTextsTest, ClosingDuringAnUpdateShowsThatItIsStopping) {
  state.start_update(false);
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
