/*
 * End-to-end runs of the launcher's `AppState` against a `Publication` served over HTTPS.
 * `launcher_config_for` points the shipped configuration at the fixture's server, key and
 * certificate, and `QuietWindow` discards window requests. `pump` then drains events on the test
 * thread until a condition holds. The tests walk a full update to ready, a cancel during a
 * throttled download, and a refused rollback whose log lines are checked word for word.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/app_state.h"
#include "app/launcher_config.h"
#include "app/workers.h"
#include "publication.h"

namespace zu::test {
namespace {

using namespace std::chrono_literals;

// Every request is dropped; progress is observed by draining events in `pump` instead.
struct QuietWindow : app::WindowHost {
  void request_repaint() override {}
  void flash_taskbar() override {}
  void request_close() override {}
};

// The launcher's configuration for this publication: the shipped settings
// with this server's manifest, the test key and authority, and the fixture's
// folders.
app::LauncherConfig launcher_config_for(const Publication& pub) {
  app::LauncherConfig c = app::shipped_launcher_config(pub.game(), pub.app_data_base(), pub.temp_base());
  c.engine.manifest_url = pub.server.url("/manifest.json");
  // With fallback and staging URLs removed, only the fixture's manifest is ever fetched.
  c.engine.fallback_manifest_urls.clear();
  c.engine.staging_manifest_url.reset();
  // The test key and the fixture's CA let the publication's signatures and the server's
  // certificate verify.
  c.engine.public_key_hex = to_hex(test_key());
  c.engine.extra_ca_file = pub.server.ca_file().string();
  c.engine.verify_hashes = true;
  return c;
}

// Drains events like the window's frames until `done` holds or time runs out.
template <class Pred>
bool pump(app::AppState& state, Pred done, std::chrono::seconds limit = 30s) {
  // Events are drained before each check, so a condition met by the last event is seen. `pump`
  // returns false after `limit` seconds, polling every 10 ms.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    state.drain_events();
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class AppRun : public ::testing::Test {
 protected:
  app::AppState make_state() {
    // The status slot starts disabled.
    return app::AppState(launcher_config_for(pub), app::LauncherSettings{}, window, tasks,
                         std::make_shared<app::StatusSlot>(app::StatusCode::disabled));
  }
  // `pub` must stay declared before `tasks`, whose initializer reads `pub.server`'s CA file.
  Publication pub;
  QuietWindow window;
  app::ThreadTaskLauncher tasks{pub.server.ca_file().string()};
};

TEST_F(AppRun, ChecksUpdatesAndEndsReady) {
  pub.add({"Cobalt Reach Embervale.exe", "MZ", FileTarget::filesystem, std::nullopt, "bundles/a.zpk"});
  pub.add({"data/b.txt", "bee", FileTarget::grf, std::nullopt, std::nullopt});
  pub.publish(9);
  auto state = make_state();
  state.start();
  EXPECT_EQ(state.phase, app::Phase{app::PhaseKind::checking});
  bool worked = false;
  // Working is recorded while polling because it is passed through before ready.
  ASSERT_TRUE(pump(state, [&] {
    worked = worked || state.phase.kind == app::PhaseKind::working;
    return state.phase.kind == app::PhaseKind::ready;
  })) << state.log_lines.back().text;
  EXPECT_TRUE(worked);
  EXPECT_EQ(state.client_version, std::optional<std::uint32_t>(9));
  ASSERT_GE(state.log_lines.size(), 2u);
  EXPECT_EQ(state.log_lines[state.log_lines.size() - 1].text, "Parcheo completado.");
  EXPECT_EQ(state.log_lines[state.log_lines.size() - 2].text, "Parcheo completado.");
}

TEST_F(AppRun, CancelDuringASlowDownloadEndsCancelled) {
  // The file is 4 MiB, served in 64 KiB pieces with 50 ms between them: 64 pieces take about 3.2
  // s, leaving time to cancel mid-download.
  const std::string big = HttpsServer::generated_body(4 << 20);
  pub.add({"data/big.bin", big, FileTarget::filesystem, std::nullopt, std::nullopt});
  pub.publish(9);
  Reply slow = Reply::ok(big);
  slow.piece_size = 64 * 1024;
  slow.pause = 50ms;
  pub.server.script("/patch/raw/data/big.bin", {slow});

  auto state = make_state();
  state.start();
  // `item_done > 0` means the download is under way before cancelling.
  ASSERT_TRUE(pump(state, [&] { return state.phase.kind == app::PhaseKind::working && state.item_done > 0; }));
  state.cancel();
  ASSERT_TRUE(pump(state, [&] { return !state.phase.busy(); }));
  EXPECT_EQ(state.phase, app::Phase{app::PhaseKind::cancelled});
  EXPECT_EQ(state.log_lines.back().text, "Actualización cancelada por el usuario.");
}

// The window words the core's refusal: an older client offered after an
// update reads as the player has always read it.
TEST_F(AppRun, ARollbackOfferedAfterAnUpdateIsRefusedInBothLanguages) {
  pub.add({"Cobalt Reach Embervale.exe", "MZ", FileTarget::filesystem, std::nullopt, "bundles/a.zpk"});
  pub.publish(9);
  auto state = make_state();
  state.start();
  ASSERT_TRUE(pump(state, [&] { return state.phase.kind == app::PhaseKind::ready; })) << state.log_lines.back().text;
  // Version 8 published after 9 was installed is an older client.
  pub.publish(8);
  state.start_check();
  ASSERT_TRUE(pump(state, [&] { return !state.phase.busy(); }));
  EXPECT_TRUE(state.offline);
  EXPECT_EQ(state.failure.kind, ErrorKind::rollback_refused);
  const std::string sentence =
      "El servidor publica la versión 8 del cliente, anterior a la instalada (9): no se vuelve a una versión "
      "anterior. / The server publishes client version 8, older than the installed one (9): the launcher does not "
      "go back to an earlier version.";
  // The refusal is logged second to last behind the offline prefix, followed by the offline-mode
  // notice.
  const std::vector<std::string> tail = {state.log_lines[state.log_lines.size() - 2].text, state.log_lines.back().text};
  EXPECT_EQ(tail, (std::vector<std::string>{"Sin conexión con el servidor de parches: " + sentence,
                                            "Modo sin conexión: se permite jugar con los archivos locales."}));
}

}  // namespace
}  // namespace zu::test
