#include "zu/platform/terminal.h"

#include <unistd.h>

namespace zu::platform {

// True when standard output goes to a terminal, not a file or pipe.
bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) != 0; }

}  // namespace zu::platform
