// The launcher's entry point: the fault hook first, then start-up and the
// window until it closes. Exit status 0, or 1 after a fatal error.
#include <exception>

#include "app/screens/launcher_view.h"
#include "fault/fault_report.h"
#include "startup/startup.h"

int main() {
  zu::app::install_fault_hook();
  try {
    const zu::Status status = zu::app::run(zu::ui::launcher_factory());
    if (!status) return zu::app::report_fatal_error(status.error());
    return 0;
  } catch (...) {
    // An internal fault on the user-interface thread ends the process.
    zu::app::report_fault(std::current_exception());
    return zu::app::internal_fault_exit_status;
  }
}
