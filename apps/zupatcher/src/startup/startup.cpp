/*
 * Starts the launcher and runs its window until it closes. run sets up logging, tidies up after an
 * earlier self-update, then fills a Launch with the shipped configuration, the player's settings
 * and any screenshot request. Window options are built from that Launch, and the window shell is
 * started with the caller's factory. report_fatal_error is the exit path for an error that run
 * returns.
 */
#include "startup/startup.h"

#include "app/window_layout.h"
#include "assets/embedded_assets.h"
#include "window/picture.h"
#include "window/window_shell.h"
#include "zu/log.h"
#include "zu/platform/environment_variables.h"
#include "zu/platform/error_box.h"
#include "zu/platform/process_info.h"
#include "zu/platform/user_folders.h"
#include "zu/self_update.h"
#include "zu/state.h"

namespace zu::app {
namespace {

// The title and app name both come from the configured server name. The icon is set only when the
// embedded PNG decodes. The position comes from the saved window position, and initial_position is
// also told whether a screenshot was requested.
ui::WindowOptions window_options(const Launch& launch) {
  ui::WindowOptions options;
  options.title = launch.config.server_name;
  options.app_name = launch.config.server_name;
  if (auto icon = ui::decode_picture(assets::icon_png())) options.icon = std::move(icon).value();
  options.position = ui::initial_position(launch.shot.has_value(), launch.settings.window_pos);
  options.window_size = launch.config.window_size;
  options.shot = launch.shot;
  options.minimum_size = min_window_size;
  return options;
}

}  // namespace

Status run(const AppFactory& factory) {
  log::init(log::Stream::out, {platform::environment_text("SPDLOG_LEVEL"), platform::environment_flag("NO_COLOR")});
  const auto executable = platform::own_executable_path();
  if (executable) {
    (void)restore_interrupted_self_update(*executable);
    remove_self_update_leftover(*executable);
  }

  // The per-user bases; without a home folder (POSIX) there is no place for
  // the state that is not shared or the current folder.
  const auto data_base = platform::local_app_data_base();
  const auto work_base = platform::work_folder_base();
  if (data_base.empty() || work_base.empty()) return Error("no per-user folder: HOME is not set");
  Launch launch;
  launch.config = shipped_launcher_config(game_dir_of(executable), data_base, work_base);
  // Records from a former data base are moved into the new data folder. A failed move is only
  // logged as a warning and start-up continues, so settings are loaded from whatever ended up in
  // data_dir.
  if (const auto former = platform::former_data_base()) {
    const auto moved = move_former_records(data_dir(*former, launch.config.engine.server_id), launch.config.data_dir);
    if (!moved.ok()) log::get(log::app_target)->warn("{}", moved.error().render());
  }
  launch.settings = load_settings(launch.config.data_dir);
  launch.shot = dev_shot::read_shot_request();

  const ui::WindowOptions options = window_options(launch);
  // The factory sees launch by reference. That is fine because launch is a local of run and
  // outlives run_window.
  return ui::run_window(options, [&](ui::FrameContext& context) { return factory(launch, context); });
}

// Logs and shows the same rendered chain. The return value is meant as the process exit code.
int report_fatal_error(const Error& error) {
  const std::string text = error.render();
  log::get(log::app_target)->error("{}", text);
  platform::show_error_box(text);
  return 1;
}

}  // namespace zu::app
