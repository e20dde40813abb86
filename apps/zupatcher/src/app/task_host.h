// What the application state needs from the world outside it: the window
// (repaint, flash, close), the process (its own path, starting a program)
// and the worker threads. The window and the tests provide them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/task_event.h"
#include "zu/check.h"
#include "zu/progress.h"
#include "zu/runner.h"

namespace zu::app {

// Thread-safe: workers call it after every event they send.
using RepaintFn = std::function<void()>;

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void request_repaint() = 0;
  virtual void flash_taskbar() = 0;
  virtual void request_close() = 0;
};

class TaskLauncher {
 public:
  virtual ~TaskLauncher() = default;
  virtual void start_check(CheckInputs inputs, EventSender events, RepaintFn repaint) = 0;
  virtual void start_update(UpdateInputs inputs, std::shared_ptr<ProgressSink> sink, EventSender events,
                            RepaintFn repaint) = 0;
  virtual void start_self_update(std::string base_url, ReleaseInfo release, std::filesystem::path launcher,
                                 EventSender events, RepaintFn repaint) = 0;
  // Checks and starts the game client (`start`: hashing the executable takes
  // a while on a slow disk, so it runs off the window's thread); the end is
  // one GameStartDone.
  virtual void start_game(std::function<Status()> start, EventSender events, RepaintFn repaint) = 0;
  // The running launcher's executable, when it can be determined.
  virtual std::optional<std::filesystem::path> own_executable() = 0;
  // Starts a program with no arguments; failures are ignored.
  virtual void start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) = 0;
};

}  // namespace zu::app
