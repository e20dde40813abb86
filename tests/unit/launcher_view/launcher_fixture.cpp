/*
 * Builds a real launcher app over a headless window for UI tests, from the shipped launcher config
 * pointed at the fixture's temporary game and home folders. Worker tasks are fakes the test can
 * inspect. Game starts are recorded instead of performed. Every input helper runs at least one
 * frame after the input, so the state shows its effect.
 */
#include "launcher_fixture.h"

namespace zu::ui::test {

LauncherFixture::LauncherFixture(const LauncherOptions& options) : window(options.size) {
  app::Launch launch;
  launch.config = app::shipped_launcher_config(game.path(), home.path(), home / "tmp");
  if (options.configure) options.configure(launch.config);
  launch.settings.lang = options.lang;
  // The raw pointer is taken before the unique_ptr moves into the services. After that move
  // fake_tasks is null, while the launcher keeps the object alive.
  auto fake_tasks = std::make_unique<app::test::FakeTasks>();
  tasks = fake_tasks.get();
  // The start callback captures this and reads launch_result when it runs, not when it is built,
  // so a test may change launch_result after construction.
  LauncherServices services{std::move(fake_tasks), server_status, [this](const app::LauncherConfig& config) {
                              launched.push_back(config.game_dir);
                              return launch_result;
                            }};
  app = make_launcher_app(launch, window, std::move(services));
  // Two frames run before any test acts, so the first layout is drawn and centre_of has items to
  // look up.
  frames(2);
}

void LauncherFixture::click(std::string_view name) {
  frames(1);  // the controls of the current state
  click_at(centre_of(name));
}

void LauncherFixture::click_at(Vec2 at) {
  window.click(*app, at);
  frames(1);
}

void LauncherFixture::press_key(int glfw_key) {
  window.press_key(*app, glfw_key);
  frames(1);
}

}  // namespace zu::ui::test
