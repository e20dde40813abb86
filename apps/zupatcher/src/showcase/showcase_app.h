// A stand-in application for the window shell: the painted background, the
// frame and its ornaments, the motes and one of each widget laid out like the
// launcher's main window, with a few sample screens chosen by the screenshot
// state name. It lets the art and the widgets be seen and captured before the
// application state and its screens are in place.
#pragma once

#include "startup/startup.h"

namespace zu::ui {

app::AppFactory showcase_factory();

// The sample screen shown for a screenshot state name.
enum class ShowcaseScreen { ready, checking, working, problem, settings, repair_dialog, log_dialog };
ShowcaseScreen showcase_screen_for(std::string_view state);

}  // namespace zu::ui
