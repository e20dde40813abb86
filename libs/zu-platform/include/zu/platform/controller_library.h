// The system's game-controller library (XInput on Windows), kept loaded for
// the life of the process.
#pragma once

namespace zu::platform {

// The window toolkit loads the controller library when it starts and frees it
// when it ends. Wine's copy runs a thread of its own inside that library,
// which can still be running when the library is unmapped, and the process
// then faults while ending. Held here until the process ends, the library is
// unmapped only with the process. Call before the toolkit starts. Nothing to
// do where there is no such library; a failure is ignored (the toolkit then
// works without controllers as before).
void hold_controller_library();

}  // namespace zu::platform
