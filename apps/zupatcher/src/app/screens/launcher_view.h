// The launcher's window application: the main screen in every phase, the
// settings popup, the repair prompt and the log dialog, drawn each frame from
// the application state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/screens/launch.h"
#include "app/task_host.h"
#include "server_status/server_status.h"
#include "widgets/geometry.h"

namespace zu::ui {

// What the window's actions reach beyond it: the worker threads, the server
// status it draws, and the start of the game client. A real launcher gets
// threads, the status poller and the shell; tests give recorders.
struct LauncherServices {
  std::unique_ptr<app::TaskLauncher> tasks;
  app::SharedStatus server_status;
  std::function<Status(const app::LauncherConfig& config)> launch_game;
};

// The real services: worker threads, the status poller (which stays idle in
// screenshot mode) and the game started through the shell.
LauncherServices real_launcher_services(const app::Launch& launch, FrameContext& context);

// One thing the last frame drew: a control's rect, or the box a fitted text
// was set in, with the rect it must stay inside. Names: "settings_button",
// "play_button", "play_button.label", "header_text", "news_title.0",
// "popup.english", "dialog.right", … Tests aim the pointer with these and
// check that nothing spills out of its place at any window size.
struct DrawnItem {
  std::string name;
  Rect rect;
  Rect bounds;
  std::string text;  // what a text showed (lines joined by line feeds)
};

class LauncherApp : public WindowApp {
 public:
  // The state the window draws and changes, open to tests and tools that set
  // up screens of their own.
  [[nodiscard]] virtual app::AppState& state() = 0;
  // Everything the last frame recorded, in drawing order.
  [[nodiscard]] virtual const std::vector<DrawnItem>& drawn() const = 0;
};

// The launcher with the application state built and, unless in screenshot
// mode (which shows the sample screen of launch.shot), the first check
// started.
std::unique_ptr<LauncherApp> make_launcher_app(const app::Launch& launch, FrameContext& context,
                                               LauncherServices services);

// Builds the launcher inside the window with the real services.
app::AppFactory launcher_factory();

}  // namespace zu::ui
