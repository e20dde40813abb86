// Opens the launcher's window (GLFW, OpenGL 3, the GUI toolkit), builds the
// application inside it and runs the event loop until the window closes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "window/window_app.h"
#include "window/window_options.h"
#include "zu/error.h"

namespace zu::ui {

// Measurements of one frame, for benchmarks.
struct FrameTiming {
  std::chrono::nanoseconds cpu{};    // building the frame and its draw lists
  std::chrono::nanoseconds total{};  // the above plus rendering, until the GPU is done
};

struct ShellHooks {
  // Treat the window as animated whatever its focus (screenshot mode always is).
  bool always_animate = false;
  // Show the window without giving it the focus.
  bool start_unfocused = false;
  // Called after every frame; rendering then waits for the GPU to finish.
  std::function<void(const FrameTiming&)> on_frame;
  // Asked before every frame for a content scale the window system would
  // have reported (a move to another monitor): how tests reach that path on
  // X11, where every monitor has the desktop's one scale.
  std::function<std::optional<float>()> report_content_scale;
};

// Errors: the toolkit's text when the window or its GL context cannot be
// made; "decodificar fondo embebido: …" for a background that cannot be
// decoded; whatever the factory returns.
Status run_window(const WindowOptions& options, const WindowAppFactory& factory, const ShellHooks& hooks = {});

}  // namespace zu::ui
