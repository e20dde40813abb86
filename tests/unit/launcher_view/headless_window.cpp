/*
 * Runs the launcher's frames headlessly on a toolkit context of the window's own, set up with the
 * launcher's theme and font atlas. Each frame first lets an optional callback write the toolkit's
 * input, then runs NewFrame, the app's frame and Render. The input helpers spread one event over
 * several such frames. Every method makes the window's context current first, so it works on its
 * own context even if another was made current in between. Clipboard writes reach the window's
 * clipboard list through the context's user data.
 */
#include "headless_window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "widgets/theme.h"

namespace zu::ui::test {
namespace {

// user is the window the constructor stored as ClipboardUserData.
void record_clipboard(void* user, const char* text) {
  static_cast<HeadlessWindow*>(user)->clipboard.emplace_back(text);
}

}  // namespace

HeadlessWindow::HeadlessWindow(Vec2 size) : size_(size) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // No settings or log file is read or written.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = {size.x, size.y};
  io.DeltaTime = 1.0F / 60.0F;
  theme::apply(ImGui::GetStyle());
  auto built = build_font_atlas(*io.Fonts);
  // A font atlas that cannot be built ends construction with its error text.
  if (!built) throw std::runtime_error(built.error().render());
  fonts_ = std::move(built).value();
  // The GLFW back end keeps key states by GLFW key code and maps the
  // toolkit's key names onto them.
  io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
  io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
  io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
  io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
  io.SetClipboardTextFn = record_clipboard;
  io.ClipboardUserData = this;
  // -FLT_MAX keeps the pointer absent until a helper moves it.
  io.MousePos = {-FLT_MAX, -FLT_MAX};
}

HeadlessWindow::~HeadlessWindow() { ImGui::DestroyContext(context_); }

void HeadlessWindow::frame(WindowApp& app, const std::function<void(ImGuiIO&)>& input) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (input) input(io);
  ImGui::NewFrame();
  app.frame(*this);
  ImGui::Render();
  // The wheel is cleared after each frame, so one turn counts once; buttons and keys stay down
  // until a helper releases them.
  io.MouseWheel = 0;
}

void HeadlessWindow::resize(Vec2 size) {
  size_ = size;
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().DisplaySize = {size.x, size.y};
}

void HeadlessWindow::frames(WindowApp& app, int count) {
  for (int i = 0; i < count; ++i) frame(app);
}

void HeadlessWindow::click(WindowApp& app, Vec2 at) {
  // The pointer moves one frame before the press, so the press lands on whatever is hovered there.
  frame(app, [&](ImGuiIO& io) { io.MousePos = {at.x, at.y}; });
  frame(app, [](ImGuiIO& io) { io.MouseDown[0] = true; });
  frame(app, [](ImGuiIO& io) { io.MouseDown[0] = false; });
}

void HeadlessWindow::press_and_drag(WindowApp& app, Vec2 from, Vec2 to) {
  frame(app, [&](ImGuiIO& io) { io.MousePos = {from.x, from.y}; });
  frame(app, [](ImGuiIO& io) { io.MouseDown[0] = true; });
  // Four frames of even steps: a quarter, half, three quarters and the end point.
  for (int step = 1; step <= 4; ++step) {
    const float f = static_cast<float>(step) / 4;
    frame(app, [&](ImGuiIO& io) { io.MousePos = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}; });
  }
  frame(app, [](ImGuiIO& io) { io.MouseDown[0] = false; });
}

void HeadlessWindow::press_key(WindowApp& app, int glfw_key) {
  frame(app, [&](ImGuiIO& io) { io.KeysDown[glfw_key] = true; });
  frame(app, [&](ImGuiIO& io) { io.KeysDown[glfw_key] = false; });
}

void HeadlessWindow::wheel(WindowApp& app, Vec2 at, float steps) {
  frame(app, [&](ImGuiIO& io) { io.MousePos = {at.x, at.y}; });
  frame(app, [&](ImGuiIO& io) { io.MouseWheel = steps; });
  frame(app);
}

const DrawnItem& drawn_item(const LauncherApp& app, std::string_view name) {
  const auto& items = app.drawn();
  const auto found = std::find_if(items.begin(), items.end(), [&](const DrawnItem& i) { return i.name == name; });
  if (found == items.end()) {
    ADD_FAILURE() << name << " was not drawn";
    // A static empty item, so the returned reference stays valid after the failure is recorded.
    static const DrawnItem none{};
    return none;
  }
  return *found;
}

bool was_drawn(const LauncherApp& app, std::string_view name) {
  const auto& items = app.drawn();
  return std::any_of(items.begin(), items.end(), [&](const DrawnItem& i) { return i.name == name; });
}

}  // namespace zu::ui::test
