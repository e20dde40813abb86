// The launcher's screens as one window application, and the drawing helpers
// its parts share. Internal to the launcher: the parts are defined in
// launcher_view.cpp (frame order, title bar, keyboard, taskbar), and in
// news_panel.cpp, status_panel.cpp and popup_and_dialogs.cpp; the shared
// drawing helpers in drawing_helpers.cpp.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/screens/header_text.h"
#include "app/screens/launcher_view.h"
#include "app/status_texts.h"
#include "app/taskbar_sync.h"
#include "app/window_layout.h"
#include "ornament/frame_rules.h"
#include "texts/texts.h"
#include "widgets/badge_rules.h"
#include "widgets/item.h"
#include "widgets/painter.h"
#include "widgets/ui_env.h"
#include "widgets/widgets.h"
#include "zu/platform/taskbar.h"

namespace zu::ui::screens {

using app::AppState;
using app::ModalKind;
using app::PhaseKind;
using app::TextKey;

// A toolkit window over `rect` that paints nothing of its own. Regions stay
// in the order they are first made (later ones above); popups and dialogs
// are brought to the front every frame.
bool begin_region(const char* name, const Rect& rect, bool front = false, bool scroll = false);
void end_region(bool open);
Vec2 cursor();
void shadowed_text(Painter& p, ImFont* font, Vec2 pos, float drop, Rgba color, std::string_view text);
Vec2 wrapped_size(ImFont* font, std::string_view text, float wrap);
// Opaque text wrapped at `wrap` (the painter draws single lines only).
void wrapped_text(Painter& p, ImFont* font, Vec2 pos, Rgba color, std::string_view text, float wrap);
std::string joined_lines(const HeaderText& text);
StatusCategory category_of(app::StatusTone tone);
Rgba title_color(app::StatusTone tone);
// Keys by the toolkit's names. This toolkit version keeps key states by the
// platform's own key codes and maps its names onto them through the back
// end's key map, so a name must be looked up before it is tested.
bool key_pressed(ImGuiKey key);

// The window side of the application state: wake-ups from any thread,
// flashing and closing from the user-interface thread.
class Host final : public app::WindowHost {
 public:
  explicit Host(FrameContext& context) : context_(context), repaint_(context.repaint_handle()) {}
  void request_repaint() override { repaint_.request(); }
  void flash_taskbar() override { context_.request_attention(); }
  void request_close() override { context_.request_close(); }

 private:
  FrameContext& context_;
  RepaintHandle repaint_;
};

class LauncherScreens final : public LauncherApp {
 public:
  LauncherScreens(const app::Launch& launch, FrameContext& context, LauncherServices services);
  ~LauncherScreens() override;
  LauncherScreens(const LauncherScreens&) = delete;
  LauncherScreens& operator=(const LauncherScreens&) = delete;

  AppState& state() override { return *state_; }
  [[nodiscard]] const std::vector<DrawnItem>& drawn() const override { return drawn_; }

  void frame(FrameContext& ctx) override;

  // A sample screen of screenshot mode runs no worker to wait for.
  bool may_close() override { return screenshot_ || state_->ask_to_close(); }

  void on_exit(const ExitInfo& info) override;

 private:
  [[nodiscard]] std::string t(TextKey key) const { return std::string(app::tr(lang_, key)); }

  void log(std::string line) { state_->log_lines.push_back({std::move(line)}); }

  void note(std::string name, const Rect& rect, const Rect& bounds, std::string text = {}) {
    drawn_.push_back({std::move(name), rect, bounds, std::move(text)});
  }
  // A button within `bounds` and its label within the button.
  void note_button(const std::string& name, const Response& button, const Rect& bounds) {
    note(name, button.rect, bounds);
    note(name + ".label", button.label, button.rect, button.label_text);
  }

  void keyboard();

  void first_fit(FrameContext& ctx, const Rect& window);

  void taskbar(FrameContext& ctx);

  void play();

  void open_link(const std::string& url, std::string_view failure);

  void drag_zone(FrameContext& ctx, const Rect& w);

  void title_bar(FrameContext& ctx, const UiEnv& env, const Rect& w);

  void news_panel(const UiEnv& env, const Rect& panel);

  void status_panel(FrameContext& ctx, const UiEnv& env, const Rect& panel);

  // The server status badge's kind and text, or none when no probe runs.
  [[nodiscard]] std::optional<std::pair<BadgeKind, std::string>> badge() const;

  void status_header(Painter& p, const UiEnv& env, const Rect& header);

  void progress_row(Painter& p, const UiEnv& env, const Rect& row);

  void action_area(FrameContext& ctx, const UiEnv& env, const Rect& area);

  void footer(const UiEnv& env, const Rect& w);

  void settings_popup(const UiEnv& env, const Rect& window);

  void start_graphics_tool();

  void open_game_folder();

  // The dimmed window and the dialog's frame and title, then its body: the
  // log with its Copy and Close buttons, or the repair prompt.
  void dialog(const UiEnv& env, const Rect& window);
  void log_dialog_body(Painter& p, const UiEnv& env, const app::DialogLayout& layout);
  void repair_prompt_body(Painter& p, const UiEnv& env, const app::DialogLayout& layout);

  Host host_;
  std::unique_ptr<app::TaskLauncher> tasks_;
  std::function<Status(const app::LauncherConfig&)> launch_game_;
  std::unique_ptr<AppState> state_;
  bool screenshot_;
  app::Language lang_ = app::Language::es;
  bool first_fit_done_ = false;
  bool taskbar_tried_ = false;
  std::unique_ptr<platform::TaskbarProgress> taskbar_;
  std::optional<app::TaskbarSync> taskbar_sync_;
  bool dragging_ = false;
  bool escape_used_ = false;
  Rect settings_button_;
  std::vector<DrawnItem> drawn_;
};

}  // namespace zu::ui::screens
