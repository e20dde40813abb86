// The seam between the window shell and the application it hosts. The shell
// owns the native window, the GL context, the toolkit, the fonts and the
// background texture; the application object draws one frame at a time
// through FrameContext and is told when the window goes away.
#pragma once

#include <imgui.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "dev_shot/shot_request.h"
#include "widgets/fonts.h"
#include "widgets/geometry.h"
#include "widgets/ui_env.h"
#include "window/back_buffer.h"
#include "zu/error.h"
#include "zu/platform/taskbar.h"

namespace zu::ui {

struct BackgroundTexture {
  ImTextureID id = nullptr;
  int width = 0;  // of the picture, in pixels
  int height = 0;
};

// Wakes the window from any thread: the next frame runs at once. Copies stay
// safe to use after the window has gone (they then do nothing).
class RepaintHandle {
 public:
  struct Target;
  RepaintHandle() = default;
  explicit RepaintHandle(std::shared_ptr<Target> target) : target_(std::move(target)) {}
  void request() const;

 private:
  std::shared_ptr<Target> target_;
};

class FrameContext : public RepaintScheduler {
 public:
  [[nodiscard]] virtual const FontSet& fonts() const = 0;
  [[nodiscard]] virtual const BackgroundTexture& background() const = 0;
  // The toolkit's clock, in seconds.
  [[nodiscard]] virtual double time() const = 0;
  // The window's content rect in logical pixels (origin at its top-left).
  [[nodiscard]] virtual Rect content_rect() const = 0;
  // Focused and not minimised, or always in screenshot mode.
  [[nodiscard]] virtual bool animate() const = 0;
  [[nodiscard]] virtual bool focused() const = 0;
  [[nodiscard]] virtual bool minimized() const = 0;
  // The top-left corner of the window's outer frame on the desktop.
  [[nodiscard]] virtual std::optional<Vec2> outer_position() const = 0;
  [[nodiscard]] virtual std::optional<Vec2> monitor_size() const = 0;
  [[nodiscard]] virtual const std::optional<dev_shot::ShotRequest>& shot() const = 0;
  [[nodiscard]] virtual platform::NativeWindow native_window() const = 0;

  // Thread-safe wake-up for workers.
  [[nodiscard]] virtual RepaintHandle repaint_handle() const = 0;

  // Window commands.
  virtual void request_close() = 0;
  virtual void minimize() = 0;
  virtual void set_inner_size(Vec2 size) = 0;
  // Moves the window with the pointer until the left button is released.
  virtual void begin_drag() = 0;
  // Flashes the taskbar button (or asks the desktop for attention).
  virtual void request_attention() = 0;
  // Hands a picture of this frame, once it is rendered, to `done` on the
  // user-interface thread (at the first frame with a size, when the window
  // has none yet).
  virtual void capture_frame(std::function<void(const Capture&)> done) = 0;

  // The environment painted elements draw with.
  [[nodiscard]] UiEnv env() { return {fonts(), *this, static_cast<float>(time()), animate()}; }
};

struct ExitInfo {
  std::optional<Vec2> outer_position;  // last seen position of the window
};

class WindowApp {
 public:
  virtual ~WindowApp() = default;
  // Builds one frame between the toolkit's NewFrame and Render.
  virtual void frame(FrameContext& context) = 0;
  // The window system asks to close the window (Alt+F4, the taskbar's
  // Close): false keeps it open, and the application closes it later.
  virtual bool may_close() { return true; }
  // The window is closing (by any means); nothing is drawn after this.
  virtual void on_exit(const ExitInfo& info) = 0;
};

// Builds the application inside the window's creation, once the fonts and the
// background texture exist and the inner size has been requested. An error
// ends start-up through the fatal error path.
using WindowAppFactory = std::function<Result<std::unique_ptr<WindowApp>>(FrameContext& context)>;

}  // namespace zu::ui
