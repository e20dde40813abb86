// The launcher's window application: the main screen in every phase, the
// settings popup, the repair prompt and the log dialog, drawn each frame from
// the application state.
#pragma once

#include "startup/startup.h"

namespace zu::ui {

// Builds the launcher inside the window: the status probe, the application
// state, and either the first check or, in screenshot mode, the sample screen.
app::AppFactory launcher_factory();

}  // namespace zu::ui
