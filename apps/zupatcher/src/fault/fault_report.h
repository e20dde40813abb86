// Internal faults as the player sees them: "Error interno del patcher:", the
// place in the source and the message, in the error box.
#pragma once

#include <exception>
#include <string>

#include "zu/assert.h"

namespace zu::app {

// Exit status of a process ended by an internal fault on its user-interface
// thread (EX_SOFTWARE: an internal software error).
inline constexpr int internal_fault_exit_status = 70;

// "Error interno del patcher:\n<file>:<line>:<column>\n<message>".
std::string internal_fault_text(const FaultLocation& location, const std::string& message);

// The box text for an exception that escaped: an InternalFault keeps its
// location; any other exception has none to give.
std::string describe_fault(const std::exception_ptr& fault);

// Shows the text of describe_fault in the error box. Nothing else is written.
void report_fault(const std::exception_ptr& fault);

// Makes std::terminate (an exception escaping any thread, a throw from a
// noexcept function) show the fault box and end the process. Called first
// thing in main.
void install_fault_hook();

}  // namespace zu::app
