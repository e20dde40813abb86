// The fixed sample screens of screenshot mode, set straight into the
// application state: no task runs and no file is read.
#pragma once

#include <string_view>

#include "app/app_state.h"

namespace zu::dev_shot {

// The fixed sample screen of the screenshot mode for a state name (exact,
// case-sensitive; unknown names show the ready screen).
void apply_screenshot_screen(app::AppState& state, std::string_view state_name);

}  // namespace zu::dev_shot
