#include "window/window_shell.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#if defined(_WIN32)
#include <GLFW/glfw3.h>  // glfw3native.h needs its declarations first
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>
#endif

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "assets/embedded_assets.h"
#include "dev_shot/picture_file.h"
#include "dev_shot/shot_bookkeeping.h"
#include "widgets/painter.h"
#include "widgets/theme.h"
#include "window/back_buffer.h"
#include "window/content_scale.h"
#include "window/frame_cap.h"
#include "window/gl_texture.h"
#include "window/glfw_handles.h"
#include "window/picture.h"
#include "window/repaint_schedule.h"

namespace zu::ui {

// The wake-up target shared with workers: it outlives the window, and stops
// waking anything once the window is gone.
struct RepaintHandle::Target {
  std::mutex mutex;
  RepaintSchedule* schedule = nullptr;  // null once the window is gone
};

void RepaintHandle::request() const {
  if (!target_) return;
  const std::lock_guard lock(target_->mutex);
  if (target_->schedule == nullptr) return;
  target_->schedule->request_now();
  glfwPostEmptyEvent();
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto idle_cadence = std::chrono::milliseconds(500);

// The toolkit's context with its GLFW and OpenGL 3 back ends.
class ToolkitSession {
 public:
  ToolkitSession() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
  }
  ~ToolkitSession() {
    if (opengl_) ImGui_ImplOpenGL3_Shutdown();
    if (glfw_) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
  ToolkitSession(const ToolkitSession&) = delete;
  ToolkitSession& operator=(const ToolkitSession&) = delete;

  bool init_backends(GLFWwindow* window) {
    glfw_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
    opengl_ = glfw_ && ImGui_ImplOpenGL3_Init("#version 330 core");
    return opengl_;
  }

 private:
  bool glfw_ = false;
  bool opengl_ = false;
};

class Shell final : public FrameContext {
 public:
  Shell(const WindowOptions& options, const ShellHooks& hooks) : options_(options), hooks_(hooks) {
    repaint_target_->schedule = &schedule_;
  }
  ~Shell() override {
    // Workers may still hold repaint handles: from here on they do nothing.
    const std::lock_guard lock(repaint_target_->mutex);
    repaint_target_->schedule = nullptr;
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  Status open(const WindowAppFactory& factory);
  void run_loop();
  void exit();
  [[nodiscard]] const Status& failure() const { return failure_; }

  // FrameContext
  [[nodiscard]] const FontSet& fonts() const override { return fonts_; }
  [[nodiscard]] const BackgroundTexture& background() const override { return background_; }
  [[nodiscard]] double time() const override { return ImGui::GetTime(); }
  [[nodiscard]] Rect content_rect() const override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {0, 0, size.x, size.y};
  }
  [[nodiscard]] bool animate() const override {
    return options_.shot.has_value() || hooks_.always_animate || (focused() && !minimized());
  }
  [[nodiscard]] bool focused() const override { return glfwGetWindowAttrib(window_.get(), GLFW_FOCUSED) == GLFW_TRUE; }
  [[nodiscard]] bool minimized() const override {
    return glfwGetWindowAttrib(window_.get(), GLFW_ICONIFIED) == GLFW_TRUE;
  }
  [[nodiscard]] std::optional<Vec2> outer_position() const override { return last_position_; }
  [[nodiscard]] std::optional<Vec2> monitor_size() const override;
  [[nodiscard]] const std::optional<dev_shot::ShotRequest>& shot() const override { return options_.shot; }
  [[nodiscard]] platform::NativeWindow native_window() const override {
#if defined(_WIN32)
    return glfwGetWin32Window(window_.get());
#else
    return nullptr;
#endif
  }
  [[nodiscard]] RepaintHandle repaint_handle() const override { return RepaintHandle(repaint_target_); }
  void repaint_after(std::chrono::milliseconds delay) override { schedule_.request_after(Clock::now(), delay); }
  void request_close() override { glfwSetWindowShouldClose(window_.get(), GLFW_TRUE); }
  void minimize() override { glfwIconifyWindow(window_.get()); }
  void set_inner_size(Vec2 size) override;
  void begin_drag() override;
  void request_attention() override {
    if (!platform::flash_taskbar_button(native_window(), 5)) glfwRequestWindowAttention(window_.get());
  }
  void capture_frame(std::function<void(const Capture&)> done) override { frame_captures_.push_back(std::move(done)); }

 private:
  Status create_window();
  Status set_up_toolkit();
  Status load_background();
  void install_input_watch();
  static void note_input(GLFWwindow* window) {
    static_cast<Shell*>(glfwGetWindowUserPointer(window))->input_seen_ = true;
  }
  void follow_drag();
  void frame();
  void shot_bookkeeping();
  void wait_for_next_frame();
  void hold_to_frame_cap();
  void note_position();
  [[nodiscard]] GLFWmonitor* current_monitor() const;
  [[nodiscard]] Vec2 work_area() const;
  void apply_size_limits();
  bool follow_content_scale();
  void use_logical_units();

  const WindowOptions& options_;
  const ShellHooks& hooks_;

  // Destroyed in reverse order: the application first, the library last.
  GlfwLibrary library_;
  GlfwWindow window_;
  std::optional<ToolkitSession> toolkit_;
  GlTexture background_texture_;
  std::unique_ptr<WindowApp> app_;

  FontSet fonts_;
  BackgroundTexture background_;
  RepaintSchedule schedule_;
  FrameCap frame_cap_;
  std::shared_ptr<RepaintHandle::Target> repaint_target_ = std::make_shared<RepaintHandle::Target>();
  std::optional<Vec2> last_position_;
  // Physical pixels per logical pixel: the monitor's content scale, and a
  // new one the window system reported and the next frame takes up.
  float scale_ = 1.0F;
  std::optional<float> reported_scale_;

  bool input_seen_ = false;
  bool dragging_ = false;
  Vec2 drag_offset_;

  dev_shot::ShotBookkeeping shot_book_;
  bool capture_requested_ = false;
  std::optional<Capture> capture_;
  std::vector<std::function<void(const Capture&)>> frame_captures_;
  Status failure_ = ok();  // why the window closed, when it did not close normally
};

Status Shell::create_window() {
  if (!library_.ok()) return Error(glfw_error_text("cannot initialise the window system"));
  const bool screenshot = options_.shot.has_value();
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  // Shown only once it has its size and position (never in screenshot mode,
  // where it is neither activated nor given a taskbar button).
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  if (screenshot || hooks_.start_unfocused) {
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  }
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options_.app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options_.app_name.c_str());

  // On X11 every monitor has the desktop's scale (Xft.dpi), known before
  // any window exists; Windows gives the window its monitor's once it is made.
  float xscale = 1.0F;
  float yscale = 1.0F;
  if (GLFWmonitor* primary = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(primary, &xscale, &yscale);
  scale_ = usable_content_scale(xscale);
  const PhysicalSize first = to_physical_at_least(options_.minimum_size, scale_);
  window_.reset(glfwCreateWindow(first.width, first.height, options_.title.c_str(), nullptr, nullptr));
  if (!window_) return Error(glfw_error_text("cannot create the window"));
  GLFWwindow* w = window_.get();
  glfwSetWindowUserPointer(w, this);
  glfwGetWindowContentScale(w, &xscale, &yscale);
  scale_ = usable_content_scale(xscale);
  apply_size_limits();
  if (options_.position) {
    glfwSetWindowPos(w, static_cast<int>(std::lround(options_.position->x)),
                     static_cast<int>(std::lround(options_.position->y)));
  }
  if (options_.icon) {
    GLFWimage image{options_.icon->width, options_.icon->height,
                    const_cast<unsigned char*>(options_.icon->rgba.data())};
    glfwSetWindowIcon(w, 1, &image);
  }
  glfwMakeContextCurrent(w);
  glfwSwapInterval(screenshot || hooks_.on_frame ? 0 : 1);
  return ok();
}

Status Shell::set_up_toolkit() {
  toolkit_.emplace();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the launcher keeps its own settings
  io.LogFilename = nullptr;
  theme::apply(ImGui::GetStyle());
  ZU_TRY_ASSIGN(fonts_, build_font_atlas(*io.Fonts, scale_));
  install_input_watch();  // before the back end, which chains to these callbacks
  if (!toolkit_->init_backends(window_.get())) return Error("cannot set up the OpenGL renderer");
  return ok();
}

Status Shell::load_background() {
  ZU_TRY_ASSIGN(const Picture picture, load_background_picture(assets::background_jpeg()));
  background_texture_ = GlTexture(picture);
  background_ = {reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(background_texture_.id())), picture.width,
                 picture.height};
  return ok();
}

Status Shell::open(const WindowAppFactory& factory) {
  ZU_TRY(create_window());
  ZU_TRY(set_up_toolkit());
  ZU_TRY(load_background());
  set_inner_size(initial_inner_size(options_.window_size, background_.width, background_.height));
  note_position();
  ZU_TRY_ASSIGN(app_, factory(*this));
  if (!options_.shot) glfwShowWindow(window_.get());
  schedule_.request_now();
  return ok();
}

void Shell::install_input_watch() {
  GLFWwindow* w = window_.get();
  glfwSetCursorPosCallback(w, [](GLFWwindow* window, double, double) { note_input(window); });
  glfwSetMouseButtonCallback(w, [](GLFWwindow* window, int, int, int) { note_input(window); });
  glfwSetScrollCallback(w, [](GLFWwindow* window, double, double) { note_input(window); });
  glfwSetKeyCallback(w, [](GLFWwindow* window, int, int, int, int) { note_input(window); });
  glfwSetCharCallback(w, [](GLFWwindow* window, unsigned int) { note_input(window); });
  glfwSetWindowFocusCallback(w, [](GLFWwindow* window, int) { note_input(window); });
  glfwSetCursorEnterCallback(w, [](GLFWwindow* window, int) { note_input(window); });
  glfwSetWindowCloseCallback(w, [](GLFWwindow* window) {
    auto* shell = static_cast<Shell*>(glfwGetWindowUserPointer(window));
    if (shell->app_ && !shell->app_->may_close()) glfwSetWindowShouldClose(window, GLFW_FALSE);
    shell->schedule_.request_now();
  });
  // A move to a monitor with another scale (Windows; X11 has one scale).
  glfwSetWindowContentScaleCallback(w, [](GLFWwindow* window, float xscale, float) {
    auto* shell = static_cast<Shell*>(glfwGetWindowUserPointer(window));
    shell->reported_scale_ = xscale;
    shell->schedule_.request_now();
  });
}

void Shell::apply_size_limits() {
  const PhysicalSize least = to_physical_at_least(options_.minimum_size, scale_);
  glfwSetWindowSizeLimits(window_.get(), least.width, least.height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// The application asks in logical pixels; the window is made that size times
// the scale, shrunk to fit the monitor's work area.
void Shell::set_inner_size(Vec2 size) {
  const Vec2 logical = fit_to_work_area(size, scale_, work_area(), options_.minimum_size);
  const PhysicalSize physical = to_physical(logical, scale_);
  glfwSetWindowSize(window_.get(), physical.width, physical.height);
}

// Takes up a new content scale between frames: the fonts are rasterised
// again for it and the window keeps its logical size at the new scale. False
// when the fonts cannot be made again: the window then closes undrawn.
bool Shell::follow_content_scale() {
  if (!reported_scale_) return true;
  const float next = usable_content_scale(*std::exchange(reported_scale_, std::nullopt));
  if (next == scale_) return true;
  int width = 0;
  int height = 0;
  glfwGetWindowSize(window_.get(), &width, &height);
  const Vec2 logical{static_cast<float>(width) / scale_, static_cast<float>(height) / scale_};
  scale_ = next;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  auto fonts = build_font_atlas(*ImGui::GetIO().Fonts, scale_);
  if (!fonts) {
    failure_ = std::move(fonts).error();
    request_close();
    return false;
  }
  fonts_ = std::move(fonts).value();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  apply_size_limits();
  if (width > 0 && height > 0) set_inner_size(logical);
  return true;
}

// The GLFW back end measures the display and the pointer in window
// coordinates, which are physical pixels on Windows and X11; the toolkit and
// the layout work in logical pixels, and the renderer multiplies by the scale.
void Shell::use_logical_units() {
  ImGuiIO& io = ImGui::GetIO();
  int width = 0;
  int height = 0;
  int fb_width = 0;
  int fb_height = 0;
  glfwGetWindowSize(window_.get(), &width, &height);
  glfwGetFramebufferSize(window_.get(), &fb_width, &fb_height);
  io.DisplaySize = {static_cast<float>(fb_width) / scale_, static_cast<float>(fb_height) / scale_};
  io.DisplayFramebufferScale = {scale_, scale_};
  if (io.MousePos.x != -FLT_MAX && width > 0 && height > 0) {
    const float x_factor = static_cast<float>(fb_width) / static_cast<float>(width) / scale_;
    const float y_factor = static_cast<float>(fb_height) / static_cast<float>(height) / scale_;
    io.MousePos = {io.MousePos.x * x_factor, io.MousePos.y * y_factor};
  }
}

// The monitor under the window's centre, else the primary one.
GLFWmonitor* Shell::current_monitor() const {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  int wx = 0;
  int wy = 0;
  int ww = 0;
  int wh = 0;
  glfwGetWindowPos(window_.get(), &wx, &wy);
  glfwGetWindowSize(window_.get(), &ww, &wh);
  const int cx = wx + ww / 2;
  const int cy = wy + wh / 2;
  for (int i = 0; i < count; ++i) {
    int mx = 0;
    int my = 0;
    int mw = 0;
    int mh = 0;
    glfwGetMonitorWorkarea(monitors[i], &mx, &my, &mw, &mh);
    if (cx >= mx && cx < mx + mw && cy >= my && cy < my + mh) monitor = monitors[i];
  }
  return monitor;
}

// In logical pixels, as the layout compares it with the window's size.
std::optional<Vec2> Shell::monitor_size() const {
  GLFWmonitor* monitor = current_monitor();
  if (monitor == nullptr) return std::nullopt;
  const GLFWvidmode* mode = glfwGetVideoMode(monitor);
  if (mode == nullptr) return std::nullopt;
  return Vec2{static_cast<float>(mode->width) / scale_, static_cast<float>(mode->height) / scale_};
}

// In physical pixels; empty when no monitor is known.
Vec2 Shell::work_area() const {
  GLFWmonitor* monitor = current_monitor();
  if (monitor == nullptr) return {};
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
  return {static_cast<float>(width), static_cast<float>(height)};
}

void Shell::begin_drag() {
  double x = 0;
  double y = 0;
  glfwGetCursorPos(window_.get(), &x, &y);
  drag_offset_ = {static_cast<float>(x), static_cast<float>(y)};
  dragging_ = true;
  schedule_.request_now();
}

// The window follows the pointer by polling it every frame: the window system
// drops motion events right after the window moves under the cursor.
void Shell::follow_drag() {
  if (!dragging_) return;
  GLFWwindow* w = window_.get();
  if (glfwGetMouseButton(w, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
    dragging_ = false;
    return;
  }
  double cx = 0;
  double cy = 0;
  glfwGetCursorPos(w, &cx, &cy);
  int wx = 0;
  int wy = 0;
  glfwGetWindowPos(w, &wx, &wy);
  const int nx = wx + static_cast<int>(std::lround(cx - drag_offset_.x));
  const int ny = wy + static_cast<int>(std::lround(cy - drag_offset_.y));
  if (nx != wx || ny != wy) glfwSetWindowPos(w, nx, ny);
  schedule_.request_now();
}

void Shell::note_position() {
  int x = 0;
  int y = 0;
  glfwGetWindowPos(window_.get(), &x, &y);
  last_position_ = Vec2{static_cast<float>(x), static_cast<float>(y)};
}

void Shell::shot_bookkeeping() {
  const auto step = shot_book_.end_of_frame(capture_.has_value(), Clock::now());
  switch (step) {
    case dev_shot::ShotStep::save_and_close: {
      const Capture capture = std::move(*capture_);
      capture_.reset();
      const Status saved = dev_shot::write_picture(options_.shot->path, capture.width, capture.height, capture.rgba);
      if (!saved) {
        const std::string line = dev_shot::save_failure_line(saved.error());
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
      }
      request_close();
      break;
    }
    case dev_shot::ShotStep::give_up:
      failure_ = Error(std::string(dev_shot::shot_timeout_text));
      request_close();
      break;
    case dev_shot::ShotStep::request_picture: capture_requested_ = true; break;
    case dev_shot::ShotStep::keep_going: break;
  }
  schedule_.request_now();  // the frames follow each other without waiting for input
}

void Shell::frame() {
  const auto start = Clock::now();
  schedule_.frame_started();
  frame_cap_.frame_started(start);
  const bool had_input = input_seen_;
  input_seen_ = false;
  if (hooks_.report_content_scale) {
    if (const auto reported = hooks_.report_content_scale()) reported_scale_ = *reported;
  }
  if (!follow_content_scale()) return;
  follow_drag();
  note_position();

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  use_logical_units();
  ImGui::NewFrame();
  app_->frame(*this);
  if (options_.shot) shot_bookkeeping();
  if (!animate()) repaint_after(idle_cadence);
  // The toolkit settles hover and click states one frame after the input.
  if (had_input) repaint_after(std::chrono::milliseconds(0));
  ImGui::Render();
  ImDrawData* draw_data = ImGui::GetDrawData();
  finish_premultiplied_sections(draw_data);
  const auto built = Clock::now();

  int fb_width = 0;
  int fb_height = 0;
  glfwGetFramebufferSize(window_.get(), &fb_width, &fb_height);
  glViewport(0, 0, fb_width, fb_height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(draw_data);
  if (capture_requested_ && fb_width > 0 && fb_height > 0) {
    capture_ = read_back_buffer(fb_width, fb_height);
    capture_requested_ = false;
  }
  if (!frame_captures_.empty() && fb_width > 0 && fb_height > 0) {
    const Capture picture = read_back_buffer(fb_width, fb_height);
    for (const auto& done : std::exchange(frame_captures_, {})) done(picture);
  }
  if (hooks_.on_frame) glFinish();
  glfwSwapBuffers(window_.get());
  if (hooks_.on_frame) hooks_.on_frame({built - start, Clock::now() - start});
}

void Shell::wait_for_next_frame() {
  const auto wait = schedule_.wait_time(Clock::now());
  if (!wait) {
    glfwWaitEvents();
  } else if (*wait <= Clock::duration::zero()) {
    glfwPollEvents();
  } else {
    glfwWaitEventsTimeout(std::chrono::duration<double>(*wait).count());
  }
}

// Handles events without drawing until the frame cap lets the next frame
// start. The wait is rounded up to whole milliseconds, the unit some systems
// wait in: a shorter one would spin, and the cap's grid absorbs the lateness.
void Shell::hold_to_frame_cap() {
  const auto earliest = frame_cap_.earliest_next();
  if (!earliest) return;
  for (auto now = Clock::now(); now < *earliest; now = Clock::now()) {
    if (glfwWindowShouldClose(window_.get()) == GLFW_TRUE) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - now);
    glfwWaitEventsTimeout(std::chrono::duration<double>(wait).count());
  }
}

void Shell::run_loop() {
  // Every wake-up (input, a window event, a repaint request, a deadline)
  // draws one frame, at most one per interval of the frame cap; an idle
  // window waits without drawing.
  while (glfwWindowShouldClose(window_.get()) == GLFW_FALSE) {
    frame();
    if (glfwWindowShouldClose(window_.get()) == GLFW_TRUE) break;
    wait_for_next_frame();
    hold_to_frame_cap();
  }
}

void Shell::exit() {
  note_position();
  if (app_) app_->on_exit({last_position_});
  glfwHideWindow(window_.get());
}

}  // namespace

Status run_window(const WindowOptions& options, const WindowAppFactory& factory, const ShellHooks& hooks) {
  Shell shell(options, hooks);
  {
    const Status opened = shell.open(factory);
    if (!opened) return opened;
  }
  shell.run_loop();
  shell.exit();
  return shell.failure();
}

}  // namespace zu::ui
