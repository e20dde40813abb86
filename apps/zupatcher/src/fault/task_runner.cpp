#include "fault/task_runner.h"

#include <exception>
#include <thread>
#include <utility>

#include "fault/fault_report.h"
#include "zu/assert.h"

namespace zu::app {
namespace {

// The error text of a caught exception; an internal fault is also shown.
std::string fault_error(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const InternalFault& f) {
    report_fault(fault);
    return f.location().render() + ": " + f.message();
  } catch (const std::exception& e) {
    return std::string("error interno: ") + e.what();
  } catch (...) {
    return "error interno";
  }
}

}  // namespace

bool run_guarded(const TaskBody& body, const TaskFaultFn& on_fault) noexcept {
  std::exception_ptr fault;
  try {
    body();
    return true;
  } catch (...) {
    fault = std::current_exception();
  }
  // A fault while reporting the fault leaves nothing sound to tell: the
  // process ends through the fault hook, which shows the box.
  std::string error = fault_error(fault);
  if (on_fault) on_fault(std::move(error));
  return false;
}

void start_task(TaskBody body, TaskFaultFn on_fault) {
  std::thread([body = std::move(body), on_fault = std::move(on_fault)] { run_guarded(body, on_fault); }).detach();
}

}  // namespace zu::app
