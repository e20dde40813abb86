// The launcher's start-up: logging, the leftover of a self-update, the build
// configuration, the player's settings, screenshot mode, the icon, and the
// window with its event loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/launcher_settings.h"
#include "dev_shot/shot_request.h"
#include "window/window_app.h"
#include "zu/build_config.h"
#include "zu/error.h"

namespace zu::app {

// What start-up hands to the application built inside the window.
struct Launch {
  BuildConfig config;
  LauncherSettings settings;
  std::optional<dev_shot::ShotRequest> shot;
};

using AppFactory =
    std::function<Result<std::unique_ptr<ui::WindowApp>>(const Launch& launch, ui::FrameContext& context)>;

// Start-up after the fault hook, until the window has closed. An error here is
// fatal (see report_fatal_error).
Status run(const AppFactory& factory);

// The fatal error path: the whole chain as one ERROR line on the
// application's log target, the same text in the error box. Returns the exit
// status, 1.
int report_fatal_error(const Error& error);

}  // namespace zu::app
