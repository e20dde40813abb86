// Whether the program's output goes to a terminal (a console on Windows),
// for tools that draw progress only where a person watches.
#pragma once

namespace zu::platform {

// Standard output is a terminal, not a file, a pipe or a null device.
bool standard_output_is_terminal();

}  // namespace zu::platform
