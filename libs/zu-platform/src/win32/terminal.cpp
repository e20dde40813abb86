#include "zu/platform/terminal.h"

#include <windows.h>

namespace zu::platform {

// A console answers the mode query; a file, a pipe or NUL (a character
// device too) does not.
bool standard_output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace zu::platform
