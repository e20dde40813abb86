// The launcher's frames without a window or a renderer: a toolkit context of
// its own with the launcher's fonts and theme, keys mapped the way the GLFW
// back end maps them, pointer and keys written into the toolkit's input
// before each frame, and a frame context that records the window commands.
// Draw data is built every frame and dropped.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/launcher_view.h"
#include "window/window_app.h"

namespace zu::ui::test {

class HeadlessWindow final : public FrameContext {
 public:
  explicit HeadlessWindow(Vec2 size = {1280, 720});
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // Runs one frame of `app`; `input` edits the toolkit's input before it.
  void frame(WindowApp& app, const std::function<void(ImGuiIO&)>& input = {});
  void frames(WindowApp& app, int count);

  // Input, each over as many frames as the toolkit needs to see it: the
  // pointer moves there, the left button goes down, then up.
  void click(WindowApp& app, Vec2 at);
  void press_and_drag(WindowApp& app, Vec2 from, Vec2 to);
  // One press and release of a key given by its GLFW key code.
  void press_key(WindowApp& app, int glfw_key);
  // Turns the mouse wheel by `steps` (positive: up) with the pointer at `at`.
  void wheel(WindowApp& app, Vec2 at, float steps);

  // A new inner size from the next frame on (0 × 0 while minimised, as the
  // window system reports it).
  void resize(Vec2 size);
  bool is_minimised = false;

  // Window commands seen so far.
  int closes = 0;
  int minimizes = 0;
  int drags = 0;
  int attention = 0;
  std::optional<Vec2> inner_size;
  // Every text the launcher put on the clipboard.
  std::vector<std::string> clipboard;

  // FrameContext
  [[nodiscard]] const FontSet& fonts() const override { return fonts_; }
  [[nodiscard]] const BackgroundTexture& background() const override { return background_; }
  [[nodiscard]] double time() const override { return ImGui::GetTime(); }
  [[nodiscard]] Rect content_rect() const override { return {0, 0, size_.x, size_.y}; }
  [[nodiscard]] bool animate() const override { return true; }
  [[nodiscard]] bool focused() const override { return true; }
  [[nodiscard]] bool minimized() const override { return is_minimised; }
  [[nodiscard]] std::optional<Vec2> outer_position() const override { return Vec2{100, 100}; }
  [[nodiscard]] std::optional<Vec2> monitor_size() const override { return Vec2{1920, 1080}; }
  [[nodiscard]] const std::optional<dev_shot::ShotRequest>& shot() const override { return no_shot_; }
  [[nodiscard]] platform::NativeWindow native_window() const override { return nullptr; }
  [[nodiscard]] RepaintHandle repaint_handle() const override { return {}; }
  void repaint_after(std::chrono::milliseconds /*delay*/) override {}
  void request_close() override { ++closes; }
  void minimize() override { ++minimizes; }
  void set_inner_size(Vec2 size) override { inner_size = size; }
  void begin_drag() override { ++drags; }
  void request_attention() override { ++attention; }
  // No renderer: nothing is drawn to take a picture of.
  void capture_frame(std::function<void(const Capture&)> /*done*/) override {}

 private:
  Vec2 size_;
  ImGuiContext* context_ = nullptr;
  FontSet fonts_;
  BackgroundTexture background_;
  std::optional<dev_shot::ShotRequest> no_shot_;
};

// The item of that name in the last frame, or a test failure.
const DrawnItem& drawn_item(const LauncherApp& app, std::string_view name);
bool was_drawn(const LauncherApp& app, std::string_view name);

}  // namespace zu::ui::test
