// The launcher's real frames in a headless window, with recorders for the
// worker threads and the game's start and private per-user folders.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/launcher_view.h"
#include "headless_window.h"
#include "support/temp_dir.h"
#include "unit/app_state/fakes.h"

namespace zu::ui::test {

struct LauncherOptions {
  Vec2 size{1280, 720};
  app::Language lang = app::Language::es;
  std::function<void(app::LauncherConfig&)> configure;
};

inline LauncherOptions sized(Vec2 size, app::Language lang = app::Language::es) {
  LauncherOptions options;
  options.size = size;
  options.lang = lang;
  return options;
}

inline LauncherOptions configured(std::function<void(app::LauncherConfig&)> configure) {
  LauncherOptions options;
  options.configure = std::move(configure);
  return options;
}

class LauncherFixture {
 public:
  explicit LauncherFixture(const LauncherOptions& options = {});

  [[nodiscard]] app::AppState& state() const { return app->state(); }
  [[nodiscard]] Vec2 centre_of(std::string_view name) const { return drawn_item(*app, name).rect.center(); }
  // Clicks the middle of a control as the current state draws it, then lets
  // one more frame run.
  void click(std::string_view name);
  void click_at(Vec2 at);
  void press_key(int glfw_key);
  void frames(int count = 1) { window.frames(*app, count); }

  zu::test::TempDir home;
  zu::test::TempDir game;
  HeadlessWindow window;
  app::test::FakeTasks* tasks = nullptr;  // owned by the launcher
  app::SharedStatus server_status = std::make_shared<app::StatusSlot>(app::StatusCode::online);
  std::vector<std::filesystem::path> launched;  // the game folder of every start
  Status launch_result = ok();
  std::unique_ptr<LauncherApp> app;
};

}  // namespace zu::ui::test
