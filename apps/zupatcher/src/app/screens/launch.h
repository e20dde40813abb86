// What start-up hands to the application it builds inside the window: the
// launcher configuration, the player's settings and the screenshot request.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/launcher_config.h"
#include "app/launcher_settings.h"
#include "dev_shot/shot_request.h"
#include "window/window_app.h"
#include "zu/error.h"

namespace zu::app {

struct Launch {
  LauncherConfig config;
  LauncherSettings settings;
  std::optional<dev_shot::ShotRequest> shot;
};

using AppFactory =
    std::function<Result<std::unique_ptr<ui::WindowApp>>(const Launch& launch, ui::FrameContext& context)>;

}  // namespace zu::app
