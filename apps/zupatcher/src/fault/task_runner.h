// The one way the launcher starts a background thread. Every task — the
// check, the update, the repair, the self-update, the status probe — runs
// guarded: a failed assertion is shown in the fault box, and any exception
// ends only that task, handed to its `on_fault` as the error text its
// completion event carries. The window and every other thread go on.
#pragma once

#include <functional>
#include <string>

namespace zu::app {

using TaskBody = std::function<void()>;
// Receives "<file>:<line>:<column>: <message>" for a failed assertion and
// "error interno: <what>" (or "error interno") for any other exception.
using TaskFaultFn = std::function<void(std::string error)>;

// Runs `body` on the calling thread as a task is run; returns false when it
// faulted (after `on_fault` has been called).
bool run_guarded(const TaskBody& body, const TaskFaultFn& on_fault) noexcept;

// Starts `body` on a detached thread, guarded as above. Tasks are never
// joined: a task that must be waited for reports its end by an event.
void start_task(TaskBody body, TaskFaultFn on_fault);

}  // namespace zu::app
