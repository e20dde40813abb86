/*
 * Drives the launcher's AppState directly: tests call its actions (start_check, start_update,
 * start_repair, ask_to_close, start_game) or feed it TaskEvents through apply at a chosen clock
 * time, then read its public fields. FakeWindow and FakeTasks stand in for the window and the
 * workers, counting repaints, flashes and closes and recording every task started, so each test
 * checks both the new state and what the state asked of its surroundings. Log lines are expected
 * in Spanish even after a test switches settings.lang to English. The last test covers
 * AppProgressSink, which turns worker progress into events on a channel.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

#include "app/progress_sink.h"
#include "app/status_texts.h"
#include "fakes.h"
#include "support/temp_dir.h"
#include "texts/texts.h"

namespace zu::app {
namespace {

using namespace std::chrono_literals;

class AppStateTest : public ::testing::Test {
 protected:
  // The state starts with a status slot already set to checking; a fresh fixture is built for
  // every test, so no state carries over between them.
  AppStateTest()
      : state(make_config(), LauncherSettings{}, window, tasks, std::make_shared<StatusSlot>(StatusCode::checking)) {}

  // The config is rooted in the temporary game folder, so client detection and paths never touch a
  // real install.
  LauncherConfig make_config() { return shipped_launcher_config(game.path(), game / "data", game / "tmp"); }
  // Creates the client executable as a regular file; the check looks only at its presence and
  // type, so two bytes of content are enough.
  void put_client() { zu::test::write_file(game / "Cobalt Reach Embervale.exe", "MZ"); }
  // The server is always one version ahead of the installed client (43 against 42), so a
  // successful patch can be seen to move client_version.
  CheckSummary summary(std::uint64_t pending, std::uint64_t bytes = 0) {
    CheckSummary s;
    s.server_version = 43;
    s.pending_count = pending;
    s.pending_bytes = bytes;
    s.installed_version = 42;
    return s;
  }
  // The default time point is the clock's epoch; only the speed test passes real times.
  void send(TaskEvent e, Clock::time_point at = Clock::time_point{}) { state.apply(std::move(e), at); }

  zu::test::TempDir game;
  test::FakeWindow window;
  test::FakeTasks tasks;
  // Declared last because members are built in order: make_config reads `game`, and the state
  // keeps references to `window` and `tasks`.
  AppState state;
};

TEST_F(AppStateTest, StartsCheckingWithTheFirstLogLineAndDefaultNews) {
  EXPECT_EQ(state.phase, Phase{PhaseKind::checking});
  ASSERT_EQ(state.log_lines.size(), 1u);
  EXPECT_EQ(state.log_lines[0].text, "Cobalt Reach Launcher v0.1.1");
  EXPECT_EQ(state.news.size(), 5u);
  EXPECT_FALSE(state.news[0].url.has_value());
  EXPECT_EQ(state.news_link, state.config.news_url);
  EXPECT_EQ(state.item_count, 1u);

  // The constructor alone starts no check; only this call hands one to the task launcher, as a
  // plain check rather than a repair.
  state.start_check();
  EXPECT_EQ(state.log_lines.back().text, "Verificando el cliente con el servidor…");
  ASSERT_EQ(tasks.checks.size(), 1u);
  EXPECT_FALSE(tasks.checks[0].repair);
}

// Bytes are the run's sums over transfers running ahead of the files being
// applied: the bar follows whichever has come further and never goes back.
TEST_F(AppStateTest, StagesShortenLabelsAndTheBarFollowsFilesOrBytesWithoutGoingBack) {
  struct Step {
    TaskEvent event;
    std::string label;
    std::uint64_t count;
    double fraction;
  };
  // The label is the last path component (empty when the path ends in a slash), the count is the
  // stage's total, and the file fraction is (index − 1) / total: stage 3 of 4 gives 0.5 and stage
  // 4 of 4 gives 0.75. Bytes of 600 out of 1000 give 0.6, which beats 0.5, and a later byte event
  // with no total keeps 0.6.
  const Step steps[] = {
      {StageEvent{1, 0, "data/texture/x.bmp"}, "x.bmp", 1, 0.0},
      {StageEvent{1, 4, "bundles/a.zpk"}, "a.zpk", 4, 0.0},
      {BytesEvent{300, std::nullopt}, "a.zpk", 4, 0.0},  // total not known yet: the files applied count
      {StageEvent{3, 4, "plain"}, "plain", 4, 0.5},
      {BytesEvent{600, 1000}, "plain", 4, 0.6},          // the bytes came further
      {BytesEvent{650, std::nullopt}, "plain", 4, 0.6},  // never back
      {StageEvent{4, 4, "ends/with/"}, "", 4, 0.75},
      {BytesEvent{1000, 1000}, "", 4, 1.0},
  };
  state.start_update(false);
  for (const auto& s : steps) {
    send(s.event);
    EXPECT_EQ(state.item_label, s.label);
    EXPECT_EQ(state.item_count, s.count);
    EXPECT_DOUBLE_EQ(state.work_fraction, s.fraction);
  }
}

// A sample counts only if at least half a second has passed since the last one; 300 ms is too
// soon, yet item_done still moves.
TEST_F(AppStateTest, SpeedIsSampledEveryHalfSecondWithAMovingAverage) {
  const Clock::time_point t0{};
  send(BytesEvent{0, 1000000}, t0);
  EXPECT_EQ(state.speed, 0.0);  // the first sample never sets a speed
  send(BytesEvent{100000, 1000000}, t0 + 300ms);
  EXPECT_EQ(state.speed, 0.0);  // too soon
  EXPECT_EQ(state.item_done, 100000u);
  send(BytesEvent{500000, 1000000}, t0 + 1000ms);
  EXPECT_DOUBLE_EQ(state.speed, 500000.0);  // first estimate taken as is
  send(BytesEvent{800000, 1000000}, t0 + 2000ms);
  // From 1000 ms to 2000 ms, 300000 bytes came in over one second, so the new rate is 300000 B/s,
  // blended as 0.4 × new + 0.6 × the previous 500000: 120000 + 300000 = 420000.
  EXPECT_DOUBLE_EQ(state.speed, 0.4 * 300000.0 + 0.6 * 500000.0);
  EXPECT_EQ(state.item_size, std::optional<std::uint64_t>(1000000));
}

TEST_F(AppStateTest, CheckWithPendingFilesStartsTheUpdateAtOnce) {
  // Pending files move the phase straight to working with no player action; 12582912 bytes is
  // exactly 12 MiB, which the log shows as "12,0" with a decimal comma.
  send(CheckDone{summary(3, 12582912)});
  EXPECT_EQ(state.phase, Phase::working(false));
  EXPECT_EQ(state.total_bytes, 12582912u);
  EXPECT_EQ(state.server_version, std::optional<std::uint32_t>(43));
  EXPECT_EQ(state.client_version, std::optional<std::uint32_t>(42));
  // Starting at size − 2 keeps only the last two log lines.
  const std::vector<std::string> tail = test::log_texts(state.log_lines, state.log_lines.size() - 2);
  EXPECT_EQ(tail, (std::vector<std::string>{"Manifiesto v43: 3 archivo(s) por actualizar (12,0 MB)",
                                            "Actualizando el cliente…"}));
  ASSERT_EQ(tasks.updates.size(), 1u);
  EXPECT_FALSE(tasks.updates[0].repair);
}

TEST_F(AppStateTest, RepairStartsWithNoPlannedBytesAndClosesTheDialog) {
  state.planned_bytes = 999;
  state.modal = ModalKind::repair_prompt;
  state.start_repair();
  EXPECT_EQ(state.phase, Phase::working(true));
  EXPECT_EQ(state.total_bytes, 0u);
  EXPECT_EQ(state.modal, ModalKind::none);
  EXPECT_EQ(state.log_lines.back().text, "Reparando el cliente…");
  ASSERT_EQ(tasks.updates.size(), 1u);
  EXPECT_TRUE(tasks.updates[0].repair);
}

// With nothing to patch, the phase depends only on the client file: missing, present, or replaced
// by a directory of the same name, which counts as missing.
TEST_F(AppStateTest, NothingPendingSetsThePhaseByTheClientTest) {
  send(CheckDone{summary(0)});
  EXPECT_EQ(state.phase, Phase{PhaseKind::client_missing});
  put_client();
  send(CheckDone{summary(0)});
  EXPECT_EQ(state.phase, Phase{PhaseKind::ready});
  // A folder or a link with the client's name is not a client.
  std::filesystem::remove(game / "Cobalt Reach Embervale.exe");
  std::filesystem::create_directory(game / "Cobalt Reach Embervale.exe");
  send(CheckDone{summary(0)});
  EXPECT_EQ(state.phase, Phase{PhaseKind::client_missing});
}

TEST_F(AppStateTest, NewsFromTheManifestReplaceTheDefaults) {
  auto s = summary(0);
  s.news = std::vector<NewsItem>{{"Evento", std::string("https://x.test/e")}};
  s.news_url = "https://x.test/news";
  send(CheckDone{s});
  ASSERT_EQ(state.news.size(), 1u);
  EXPECT_EQ(state.news[0].title, "Evento");
  EXPECT_EQ(state.news_link, "https://x.test/news");
  // An empty news list and an empty news link both leave the shown values as they were.
  s.news = std::vector<NewsItem>{};  // an empty list keeps what is shown
  s.news_url = "";
  send(CheckDone{s});
  EXPECT_EQ(state.news.size(), 1u);
  EXPECT_EQ(state.news_link, "https://x.test/news");
}

TEST_F(AppStateTest, OnlyANewerLauncherReleaseStartsTheSelfUpdate) {
  // Against the running launcher's 0.1.1, equal versions with or without a leading "v", and older
  // ones, start no self-update.
  for (const char* same : {"0.1.1", "v0.1.1", "0.1.0"}) {
    auto s = summary(0);
    s.release = ReleaseInfo{same, "https://x.test/l.exe", "00", 10};
    send(CheckDone{s});
    EXPECT_NE(state.phase.kind, PhaseKind::self_updating) << same;
  }
  // Five pending files are waiting, yet the newer release wins and no client update is started.
  auto s = summary(5);
  s.release = ReleaseInfo{"0.1.2", "https://x.test/l.exe", "00", 4096};
  send(CheckDone{s});
  EXPECT_EQ(state.phase, Phase{PhaseKind::self_updating});
  EXPECT_EQ(state.item_label, "v0.1.2");
  EXPECT_EQ(state.total_bytes, 4096u);
  EXPECT_EQ(state.log_lines.back().text, "Nueva versión del launcher: v0.1.2");
  EXPECT_EQ(tasks.self_updates.size(), 1u);
  EXPECT_TRUE(tasks.updates.empty());  // the pending files wait for the new launcher
}

TEST_F(AppStateTest, UnknownOwnPathFailsTheSelfUpdateWithTheSpanishTitle) {
  // With the own-executable path cleared, the self-update cannot start and the phase fails at
  // once.
  tasks.exe.reset();
  state.settings.lang = Language::en;
  auto s = summary(0);
  s.release = ReleaseInfo{"9.0", "https://x.test/l.exe", "00", 1};
  send(CheckDone{s});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, "No se pudo actualizar el launcher");
  EXPECT_EQ(state.failure_detail, "ruta del ejecutable desconocida");
}

TEST_F(AppStateTest, AFailedCheckGoesOfflineWhenTheClientExistsAndFailsOtherwise) {
  // With no client on disk, a failed check is a plain failure and flashes the taskbar once.
  send(CheckDone{std::string("http request: timeout")});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, "No se pudo verificar el cliente");
  EXPECT_EQ(state.log_lines.back().text, "Error: http request: timeout");
  EXPECT_EQ(window.flashes, 1);

  put_client();
  state.settings.lang = Language::en;
  // With the client present, the same failure leaves the game playable offline and adds two log
  // lines; starting a new check clears the offline flag.
  send(CheckDone{std::string("http request: timeout")});
  EXPECT_EQ(state.phase, Phase{PhaseKind::ready});
  EXPECT_TRUE(state.offline);
  const std::vector<std::string> tail = test::log_texts(state.log_lines, state.log_lines.size() - 2);
  EXPECT_EQ(tail, (std::vector<std::string>{"Sin conexión con el servidor de parches: http request: timeout",
                                            "Modo sin conexión: se permite jugar con los archivos locales."}));
  state.start_check();
  EXPECT_FALSE(state.offline);
}

// A proxy that wants credentials has its own title in both languages, and
// the panel shows the message naming the proxy; the log keeps the chain.
TEST_F(AppStateTest, AProxyThatWantsCredentialsIsNamedWhateverTaskMetIt) {
  const std::string chain = "descargar manifiesto: http request: el proxy 10.0.0.8:3128 pide usuario y contraseña";
  const FailureInfo proxy{ErrorKind::proxy_auth, "el proxy 10.0.0.8:3128 pide usuario y contraseña"};
  const struct {
    TaskEvent event;
    Language lang;
    std::string title;
  } cases[] = {
      {CheckDone{chain, proxy}, Language::es, "El proxy pide contraseña"},
      {PatchDone{chain, false, proxy}, Language::en, "The proxy asks for a password"},
      {SelfUpdateDone{chain, proxy}, Language::es, "El proxy pide contraseña"},
  };
  // The same state takes every case in turn. The panel title follows the language and the failure
  // kind, the detail shows only the FailureInfo message, and the log keeps the full chain after
  // "Error: ".
  for (const auto& c : cases) {
    state.settings.lang = c.lang;
    send(c.event);
    EXPECT_EQ(state.phase, Phase{PhaseKind::failed}) << c.title;
    EXPECT_EQ(status_texts(state).title, c.title);
    EXPECT_EQ(status_texts(state).detail, "el proxy 10.0.0.8:3128 pide usuario y contraseña");
    EXPECT_EQ(state.log_lines.back().text, "Error: " + chain);
  }
  // Another failure afterwards shows its own title and text again.
  send(PatchDone{std::string("disk full"), false});
  EXPECT_EQ(status_texts(state).detail, "disk full");
  EXPECT_EQ(state.failure.kind, ErrorKind::ordinary);

  // With the client present the launcher goes offline and says why.
  put_client();
  state.settings.lang = Language::en;
  send(CheckDone{chain, proxy});
  EXPECT_TRUE(state.offline);
  EXPECT_EQ(status_texts(state).detail, "The proxy asks for a password · ready to play");
  state.start_check();
  send(CheckDone{std::string("http request: timeout")});
  EXPECT_EQ(status_texts(state).detail, "Could not reach the patch server · ready to play");
}

TEST_F(AppStateTest, PatchResults) {
  put_client();
  state.server_version = 43;
  state.client_version = 42;
  // With no update running, cancel does nothing, so the following uncancelled PatchDone still
  // counts as a success and copies the server version into client_version.
  state.cancel();  // a cancel that came too late changes nothing
  send(PatchDone{std::nullopt, false});
  EXPECT_EQ(state.phase, Phase{PhaseKind::ready});
  EXPECT_EQ(state.client_version, std::optional<std::uint32_t>(43));
  EXPECT_EQ(state.log_lines.back().text, "Parcheo completado.");
  EXPECT_EQ(window.flashes, 1);

  // The second field marks the patch as cancelled, which wins over the error text and gives the
  // cancelled phase instead of failed.
  send(PatchDone{std::string("descarga cancelada"), true});
  EXPECT_EQ(state.phase, Phase{PhaseKind::cancelled});
  EXPECT_EQ(state.log_lines.back().text, "Actualización cancelada por el usuario.");

  state.settings.lang = Language::en;
  send(PatchDone{std::string("missing raw"), false});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, "Update failed");
  EXPECT_EQ(state.failure_detail, "missing raw");

  // A file the game holds: the player is asked to close it; Retry is offered.
  const std::string held = "commit file: file in use by another program: C:\\game\\data.grf";
  // The in_use kind switches the title to a close-the-game prompt and makes the second button
  // Retry.
  send(PatchDone{held, false, {ErrorKind::in_use, held}});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, "Close the game and press Retry");
  EXPECT_EQ(state.failure_detail, held);
  EXPECT_EQ(second_button(state.phase, false).label, TextKey::retry_label);
}

TEST_F(AppStateTest, ClosingOutsideAnUpdateIsAllowedAtOnce) {
  // Outside a running update, ask_to_close agrees at once and neither raises the cancel flag nor
  // enters the closing state; self_updating is included.
  for (const Phase phase :
       {Phase{PhaseKind::checking}, Phase{PhaseKind::ready}, Phase{PhaseKind::failed}, Phase{PhaseKind::cancelled},
        Phase{PhaseKind::client_missing}, Phase{PhaseKind::self_updating}}) {
    state.phase = phase;
    EXPECT_TRUE(state.ask_to_close()) << static_cast<int>(phase.kind);
    EXPECT_FALSE(state.cancel_requested->load());
    EXPECT_FALSE(state.closing);
  }
}

// Closing mid-update cancels it and closes only when the worker has returned,
// whatever it returned with; asking again changes nothing meanwhile.
TEST_F(AppStateTest, ClosingDuringAnUpdateCancelsItAndWaitsForItsEnd) {
  // All three endings, whether cancelled, successful or failed, must end in exactly one close. The
  // close counter and the closing flag are reset by hand because the same state is reused across
  // the loop.
  for (const PatchDone& done : {PatchDone{std::string("descarga cancelada"), true}, PatchDone{std::nullopt, false},
                                PatchDone{std::string("disk full"), false}}) {
    window.closes = 0;
    state.closing = false;
    state.start_update(true);
    EXPECT_FALSE(state.ask_to_close());
    EXPECT_TRUE(state.cancel_requested->load());
    EXPECT_EQ(state.log_lines.back().text, "Cerrando: esperando a que el parcheo se detenga…");
    const auto lines = state.log_lines.size();
    // A second request while closing adds no log line and does not close.
    EXPECT_FALSE(state.ask_to_close());
    EXPECT_EQ(state.log_lines.size(), lines);
    EXPECT_EQ(window.closes, 0);
    // Progress events that arrive while closing are applied but never close the window; only the
    // PatchDone does.
    send(StageEvent{2, 5, "data/cobalt.grf"});
    EXPECT_EQ(window.closes, 0);
    send(done);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(state.log_lines.back().text, "Parcheo detenido; cerrando.");
  }
}

// The fixture has no server version, so a successful update has nothing to copy and leaves
// client_version unchanged.
TEST_F(AppStateTest, ASuccessfulUpdateWithoutServerVersionKeepsTheClientVersion) {
  state.client_version = 7;
  send(PatchDone{std::nullopt, false});
  EXPECT_EQ(state.client_version, std::optional<std::uint32_t>(7));
}

TEST_F(AppStateTest, SelfUpdateResults) {
  // A successful self-update starts the new launcher through start_program and then closes the
  // window.
  send(SelfUpdateDone{std::filesystem::path("/games/zu/zupatcher.exe")});
  EXPECT_EQ(state.log_lines.back().text, "Launcher actualizado; reiniciando…");
  ASSERT_EQ(tasks.started.size(), 1u);
  EXPECT_EQ(window.closes, 1);
  send(SelfUpdateDone{std::string("hash mismatch")});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, "No se pudo actualizar el launcher");
}

// The executable is hashed on a worker, not on the window's thread; a second
// play while it is under way starts nothing more.
TEST_F(AppStateTest, TheGameStartsOnAWorkerOnceAtATimeAndItsEndClosesOrFails) {
  // Held starts let the test check that the second start_game call is dropped while the first is
  // still running on its worker.
  tasks.hold_games = true;
  int runs = 0;
  const auto launch = [&runs](const LauncherConfig&) -> Status {
    ++runs;
    return ok();
  };
  state.start_game(launch);
  state.start_game(launch);
  ASSERT_EQ(tasks.held_games.size(), 1u);
  EXPECT_EQ(runs, 0);
  // Only running the held function calls the launch callback, which shows that start_game itself
  // never launches on the caller's thread.
  EXPECT_TRUE(tasks.held_games[0]().ok());
  EXPECT_EQ(runs, 1);
  send(GameStartDone{});
  // Whether a successful start closes the window follows config.close_on_launch.
  EXPECT_EQ(window.closes, state.config.close_on_launch ? 1 : 0);

  // Once GameStartDone has arrived, a new start is accepted again.
  state.start_game(launch);
  EXPECT_EQ(tasks.held_games.size(), 2u);
  send(GameStartDone{"integridad del ejecutable no válida; ejecuta Reparar"});
  EXPECT_EQ(state.phase, Phase{PhaseKind::failed});
  EXPECT_EQ(state.failure_title, tr(state.settings.lang, TextKey::fail_launch_title));
  EXPECT_EQ(state.failure_detail, "integridad del ejecutable no válida; ejecuta Reparar");
}

TEST_F(AppStateTest, EventsAreDrainedInArrivalOrder) {
  // Events sent through the state's channel are applied only by drain_events, oldest first: the
  // later log line "d" ends the log, and the StageEvent between them sets the label to "c".
  auto tx = state.sender();
  tx.send(LogEvent{"a"});
  tx.send(StageEvent{1, 2, "b/c"});
  tx.send(LogEvent{"d"});
  state.drain_events();
  EXPECT_EQ(state.log_lines.back().text, "d");
  EXPECT_EQ(state.log_lines[state.log_lines.size() - 2].text, "a");
  EXPECT_EQ(state.item_label, "c");
  state.drain_events();  // an empty queue changes nothing and never blocks
  EXPECT_EQ(state.log_lines.back().text, "d");
}

TEST(AppProgressSink, ThinsByteEventsAndAnswersTheCancelFlag) {
  EventChannel channel;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  int repaints = 0;
  AppProgressSink sink(
      channel.sender(), [&] { ++repaints; }, cancel);
  const std::uint64_t total = 200000;
  // Byte events are thinned: one is sent only after at least 65536 bytes beyond the last one sent,
  // or when done reaches the total. So 65535 is dropped, 65536 is sent, 100000 and 131071 are
  // dropped, 131072 is sent, 190000 is dropped and 200000 is sent. Each event sent brings one
  // repaint, four in all.
  for (std::uint64_t done : {0, 1000, 65535, 65536, 100000, 131071, 131072, 190000, 200000}) {
    EXPECT_TRUE(sink.bytes(done, total));
  }
  std::vector<std::uint64_t> sent;
  while (auto e = channel.try_receive()) sent.push_back(std::get<BytesEvent>(*e).done);
  EXPECT_EQ(sent, (std::vector<std::uint64_t>{0, 65536, 131072, 200000}));
  EXPECT_EQ(repaints, 4);

  // The stage call sends a StageEvent. An entry with a path sends a "[index/total] path" log line,
  // while an entry without a path sends nothing.
  sink.stage(2, 3, "x");  // resets the counter
  sink.entry(1, 4, std::string_view("data/a.txt"));
  sink.entry(1, 4, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<StageEvent>(*channel.try_receive()));
  EXPECT_EQ(std::get<LogEvent>(*channel.try_receive()).text, "[1/4] data/a.txt");
  EXPECT_FALSE(channel.try_receive().has_value());
  cancel->store(true);
  // Once the shared cancel flag is set, bytes returns false so the worker can stop.
  EXPECT_FALSE(sink.bytes(70000, std::nullopt));
}

}  // namespace
}  // namespace zu::app
