// Worker threads whose faults end only themselves: a failed assertion or an
// exception inside the body is shown in the fault box, the thread returns,
// and the window and every other thread go on.
#pragma once

#include <exception>
#include <thread>
#include <utility>

#include "fault/fault_report.h"

namespace zu::app {

// Runs `body` on the calling thread, reporting a fault instead of letting it
// reach std::terminate. Returns false when the body faulted.
template <class Body>
bool run_worker_body(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    report_fault(std::current_exception());
    return false;
  }
}

// Starts `body` on a detached thread guarded as above (workers are never
// joined: the process does not wait for them when the window closes).
template <class Body>
void start_worker(Body body) {
  std::thread([body = std::move(body)]() mutable { run_worker_body(body); }).detach();
}

}  // namespace zu::app
