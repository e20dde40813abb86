// The launcher's start-up: logging, the leftover of a self-update, the build
// configuration, the player's settings, screenshot mode, the icon, and the
// window with its event loop.
#pragma once

#include "app/screens/launch.h"
#include "zu/error.h"

namespace zu::app {

// Start-up after the fault hook, until the window has closed. An error here is
// fatal (see report_fatal_error).
Status run(const AppFactory& factory);

// The fatal error path: the whole chain as one ERROR line on the
// application's log target, the same text in the error box. Returns the exit
// status, 1.
int report_fatal_error(const Error& error);

}  // namespace zu::app
