// The one way the launcher starts a background thread. Every task — the
// check, the update, the repair, the self-update, the status probe, the
// game's start — runs guarded: a failed assertion is shown in the fault box,
// and any exception ends only that task, handed to its `on_fault` as the
// error text its completion event carries. The window and every other thread
// go on.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace zu::app {

using TaskBody = std::function<void()>;
// A task that runs until it is asked to stop (the status probe).
using StoppableTaskBody = std::function<void(std::stop_token stop)>;
// Receives "<file>:<line>:<column>: <message>" for a failed assertion and
// "error interno: <what>" (or "error interno") for any other exception.
using TaskFaultFn = std::function<void(std::string error)>;

// Runs `body` on the calling thread as a task is run; returns false when it
// faulted (after `on_fault` has been called).
bool run_guarded(const TaskBody& body, const TaskFaultFn& on_fault) noexcept;

// Owns the threads of the tasks it starts: nothing is detached. Destroying
// the group asks every task to stop and waits for all of them, so whatever a
// task reaches (the window's handles, the toolkit, the libraries' global
// state) is still there until it has returned. Its owner goes before the
// window does.
class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup() { stop_and_join(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `body` on a thread of the group, guarded as above. Threads of
  // tasks that have ended are joined here.
  void start(TaskBody body, TaskFaultFn on_fault);
  void start(StoppableTaskBody body, TaskFaultFn on_fault);

  // Asks every task to stop and joins them all; the group can start more.
  void stop_and_join();

  // Stopped when the group stops its tasks: for work handed to a task before
  // it starts (an HTTP client's cancel question).
  [[nodiscard]] std::stop_token stop_token() const { return stop_.get_token(); }

 private:
  struct Task {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex mutex_;
  std::vector<Task> tasks_;
  std::stop_source stop_;
};

// Waits `span` unless a stop is requested first; true when it was.
bool wait_for_stop(const std::stop_token& stop, std::chrono::milliseconds span);

}  // namespace zu::app
