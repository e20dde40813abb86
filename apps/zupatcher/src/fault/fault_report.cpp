/*
 * Turns an escaped exception into the error box text and hooks std::terminate so it shows the box
 * and exits with the internal-fault status. describe_fault rethrows the exception to tell an
 * InternalFault, which carries its location, from any other exception.
 */
#include "fault/fault_report.h"

#include <cstdlib>
#include <stdexcept>

#include "zu/platform/error_box.h"

namespace zu::app {
namespace {

constexpr std::string_view unknown_location = "(ubicación desconocida)";

[[noreturn]] void on_terminate() noexcept {
  const auto fault = std::current_exception();
  std::string text;
  try {
    // With no current exception (terminate called directly), the text names std::terminate at the
    // unknown location.
    text = fault ? describe_fault(fault) : internal_fault_text({std::string(unknown_location), 0, 0}, "std::terminate");
    platform::show_error_box(text);
  } catch (...) {  // NOLINT(bugprone-empty-catch): the process is ending either way
  }
  // _Exit skips atexit handlers and static destructors; it ends the process whether or not the box
  // could be shown.
  std::_Exit(internal_fault_exit_status);
}

}  // namespace

std::string internal_fault_text(const FaultLocation& location, const std::string& message) {
  const std::string where = location.line == 0 ? location.file : location.render();
  return "Error interno del patcher:\n" + where + "\n" + message;
}

std::string describe_fault(const std::exception_ptr& fault) {
  const FaultLocation nowhere{std::string(unknown_location), 0, 0};
  try {
    std::rethrow_exception(fault);
  } catch (const InternalFault& f) {
    return internal_fault_text(f.location(), f.message());
  } catch (const std::exception& e) {
    return internal_fault_text(nowhere, e.what());
  } catch (...) {
    return internal_fault_text(nowhere, "excepción desconocida");
  }
}

void report_fault(const std::exception_ptr& fault) { platform::show_error_box(describe_fault(fault)); }

void install_fault_hook() { std::set_terminate(on_terminate); }

}  // namespace zu::app
