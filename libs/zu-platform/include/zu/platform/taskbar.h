// The taskbar button of the launcher's window: flashing it to call the
// player back, and the progress shown on it. Only Windows has these; the
// POSIX side reports "not available" for the flash (the window layer asks its
// toolkit for attention instead) and keeps a progress that shows nothing.
#pragma once

#include <cstdint>
#include <memory>

namespace zu::platform {

// The native window: an HWND on Windows, unused (null) elsewhere.
using NativeWindow = void*;

// Flashes the window's taskbar button `count` times, stopping when the
// window comes to the foreground. False when this platform cannot.
bool flash_taskbar_button(NativeWindow window, unsigned count);

enum class TaskbarState { none, indeterminate, normal, error, paused };

class TaskbarProgress {
 public:
  virtual ~TaskbarProgress() = default;
  virtual void set_state(TaskbarState state) = 0;
  // Progress of the normal state as `completed` of `total`.
  virtual void set_value(std::uint64_t completed, std::uint64_t total) = 0;
};

// The taskbar interface of this window, or null when any step of its set-up
// fails (then no progress is shown). Call on the window's thread.
std::unique_ptr<TaskbarProgress> create_taskbar_progress(NativeWindow window);

}  // namespace zu::platform
