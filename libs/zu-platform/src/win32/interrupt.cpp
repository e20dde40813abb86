#include "zu/platform/interrupt.h"

#include <windows.h>

namespace zu::platform {
namespace {

// Console control handlers can only reach process-wide state.
std::atomic<bool> interrupted{false};

BOOL WINAPI on_control(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    interrupted.store(true);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

const std::atomic<bool>& install_interrupt_handler() {
  SetConsoleCtrlHandler(on_control, TRUE);
  return interrupted;
}

}  // namespace zu::platform
