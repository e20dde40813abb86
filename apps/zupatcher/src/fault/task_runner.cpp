#include "fault/task_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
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

void TaskGroup::start(TaskBody body, TaskFaultFn on_fault) {
  start([body = std::move(body)](const std::stop_token&) { body(); }, std::move(on_fault));
}

void TaskGroup::start(StoppableTaskBody body, TaskFaultFn on_fault) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const std::lock_guard lock(mutex_);
  std::erase_if(tasks_, [](const Task& task) { return task.ended->load(std::memory_order_acquire); });
  tasks_.push_back({std::jthread([body = std::move(body), on_fault = std::move(on_fault), ended](std::stop_token stop) {
                      run_guarded([&] { body(stop); }, on_fault);
                      ended->store(true, std::memory_order_release);
                    }),
                    ended});
}

void TaskGroup::stop_and_join() {
  std::vector<Task> tasks;
  std::stop_source stop;
  {
    const std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
    std::swap(stop, stop_);
  }
  stop.request_stop();
  for (auto& task : tasks) task.thread.request_stop();
  for (auto& task : tasks) task.thread.join();
}

// A plain condition variable woken by a stop callback: the stop-token wait
// of condition_variable_any never woke on a stop in the Windows build, so a
// group's join waited for ever on a sleeping status probe.
bool wait_for_stop(const std::stop_token& stop, std::chrono::milliseconds span) {
  std::mutex mutex;
  std::condition_variable woken;
  bool stopped = false;
  const std::stop_callback on_stop(stop, [&] {
    {
      const std::lock_guard lock(mutex);
      stopped = true;
    }
    woken.notify_all();
  });
  std::unique_lock lock(mutex);
  woken.wait_for(lock, span, [&] { return stopped; });
  return stop.stop_requested();
}

}  // namespace zu::app
