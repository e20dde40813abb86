// Closing a program's windows from outside, as the desktop does when the
// player closes them from the taskbar: WM_DELETE_WINDOW to each of them.
#pragma once

#include <sys/types.h>

namespace zu::test {

// Asks every top-level window of process `pid` (by _NET_WM_PID) on the
// current display to close; false when it has none (yet).
bool close_windows_of(pid_t pid);

}  // namespace zu::test
