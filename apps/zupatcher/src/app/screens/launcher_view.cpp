/*
 * Runs the launcher window, one frame at a time, and builds the real services it needs. The
 * constructor creates the AppState over the host and the task launcher and then either starts the
 * run or applies a screenshot sample. Each frame drains worker events first, then handles keys,
 * fitting and taskbar progress, and then draws from back to front: background, drag zone, title
 * bar, panels, footer, popup and dialog. The destructor stops the workers before the state and
 * window go. On exit, the settings and window position are saved unless in screenshot mode.
 */
#include "app/screens/launcher_view.h"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <system_error>

#include "app/game_launch.h"
#include "app/link_policy.h"
#include "app/screens/launcher_screens.h"
#include "app/workers.h"
#include "dev_shot/sample_screens.h"
#include "ornament/ornaments.h"
#include "server_status/https_status_fetch.h"
#include "texts/compose.h"
#include "zu/platform/process.h"

namespace zu::ui::screens {

LauncherScreens::LauncherScreens(const app::Launch& launch, FrameContext& context, LauncherServices services)
    : host_(context),
      tasks_(std::move(services.tasks)),
      launch_game_(std::move(services.launch_game)),
      screenshot_(launch.shot.has_value()) {
  // Built after tasks_ has been moved in, because the state keeps a reference to *tasks_.
  state_ =
      std::make_unique<AppState>(launch.config, launch.settings, host_, *tasks_, std::move(services.server_status));
  if (launch.shot) {
    // A sample screen is applied instead of starting the run, so no worker is ever started in
    // screenshot mode.
    dev_shot::apply_screenshot_screen(*state_, launch.shot->state);
  } else {
    state_->start();
  }
}

LauncherScreens::~LauncherScreens() {
  // The workers ask the window for repaints through host_ and the status
  // probe through the window's handle: they are stopped and joined here,
  // before the state, the host and then the window and its GL context go.
  tasks_.reset();
}

void LauncherScreens::frame(FrameContext& ctx) {
  AppState& s = *state_;
  const UiEnv env = ctx.env();
  const Rect window = ctx.content_rect();
  lang_ = s.settings.lang;
  drawn_.clear();

  // Events are drained before input, so keys and buttons act on the current phase.
  s.drain_events();
  keyboard();
  // Fitting and taskbar updates come before the size check, so the taskbar keeps updating while
  // the window is minimised.
  first_fit(ctx, window);
  taskbar(ctx);
  // A minimised window can have no size at all: there is nothing to draw
  // (and a control of no size is a toolkit error) until it has one again.
  if (window.width() <= 0 || window.height() <= 0) return;

  Painter background(ImGui::GetBackgroundDrawList());
  draw_background_mesh(background, window, ctx.background().id);
  if (s.settings.particles) draw_particle_field(background, window, env);
  draw_window_frame(background, window);
  // The background batch is finished before regions add their own drawing.
  background.end_premultiplied();

  drag_zone(ctx, window);
  title_bar(ctx, env, window);
  const app::PanelLayout layout = app::panel_layout(window);
  Painter frames(ImGui::GetBackgroundDrawList());
  panel_frame(frames, layout.news);
  panel_frame(frames, layout.status);
  frames.end_premultiplied();
  news_panel(env, layout.news);
  status_panel(ctx, env, layout.status);
  footer(env, window);
  // The popup and the dialog are drawn last so they lie above the panels.
  if (s.settings_open) settings_popup(env, window);
  if (s.modal != ModalKind::none) dialog(env, window);
}

void LauncherScreens::on_exit(const ExitInfo& info) {
  if (screenshot_) return;
  // The position is kept only when the platform reports one; the previous value stays otherwise.
  if (info.outer_position)
    state_->settings.window_pos = std::array<float, 2>{info.outer_position->x, info.outer_position->y};
  app::save_settings(state_->settings, state_->config.data_dir);
}

void LauncherScreens::keyboard() {
  AppState& s = *state_;
  // While a dialog is open, Escape only closes it and Enter does nothing.
  if (s.modal != ModalKind::none) {
    if (key_pressed(ImGuiKey_Escape)) {
      s.modal = ModalKind::none;
      escape_used_ = true;
    }
    return;
  }
  escape_used_ = false;
  const bool enter = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
  // Enter plays only when ready and with the settings popup closed.
  if (enter && s.phase.kind == PhaseKind::ready && !s.settings_open) play();
}

void LauncherScreens::first_fit(FrameContext& ctx, const Rect& window) {
  if (screenshot_ || first_fit_done_) return;
  // A window started minimised has no size yet: it is fitted once it has one.
  if (ctx.minimized() || window.width() <= 0 || window.height() <= 0) return;
  const auto monitor = ctx.monitor_size();
  if (!monitor) return;
  // Marked done before resizing, and only once a monitor size is known, so the fit runs at most
  // once.
  first_fit_done_ = true;
  if (const auto size = app::first_fit_size({window.width(), window.height()}, *monitor)) ctx.set_inner_size(*size);
}

void LauncherScreens::taskbar(FrameContext& ctx) {
  if (screenshot_) return;
  if (!taskbar_tried_ && ctx.native_window() != nullptr) {
    // Tried once: if creation fails there is no retry and no taskbar progress.
    taskbar_tried_ = true;
    taskbar_ = platform::create_taskbar_progress(ctx.native_window());
    if (taskbar_) taskbar_sync_.emplace(*taskbar_);
  }
  if (taskbar_sync_) taskbar_sync_->update(app::taskbar_target(*state_));
}

void LauncherScreens::play() { state_->start_game(launch_game_); }

void LauncherScreens::open_link(const std::string& url, std::string_view failure) {
  // Anything other than a web page is refused and logged, never handed to the system.
  if (!app::is_web_url(url)) {
    log(fmt::format("{}{}", failure, "no es una dirección web"));
    return;
  }
  if (const std::error_code ec = platform::open_url(url)) log(fmt::format("{}{}", failure, ec.message()));
}

void LauncherScreens::drag_zone(FrameContext& ctx, const Rect& w) {
  const float height = app::drag_zone_height(w.height(), state_->config.header_ratio);
  const bool open = begin_region("##drag", {w.left, w.top, w.right, w.top + height});
  if (open) {
    // Below every other region, so the buttons get the pointer first.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    ImGui::InvisibleButton("##drag_zone", {w.width(), height});
    // Drag starts after 2 px with the left button; begin_drag is called once per drag, and
    // releasing resets the flag.
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0F)) {
      if (!dragging_) ctx.begin_drag();
      dragging_ = true;
    } else {
      dragging_ = false;
    }
  }
  end_region(open);
}

void LauncherScreens::title_bar(FrameContext& ctx, const UiEnv& env, const Rect& w) {
  // A 118 × 38 px strip near the top right holds the Settings, Minimize and Close buttons side by
  // side.
  const bool open = begin_region("##title_bar", {w.right - 128, w.top + 22, w.right - 10, w.top + 60});
  if (open) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 0});
    const Response settings = title_bar_button(env, TitleBarKind::settings);
    if (settings.hovered) ImGui::SetTooltip("%s", t(TextKey::settings_tip).c_str());
    if (settings.clicked) {
      state_->settings_open = !state_->settings_open;
    }
    settings_button_ = settings.rect;
    note("settings_button", settings.rect, w);
    ImGui::SameLine();
    const Response minimize = title_bar_button(env, TitleBarKind::minimize);
    if (minimize.hovered) ImGui::SetTooltip("%s", t(TextKey::minimize_tip).c_str());
    if (minimize.clicked) ctx.minimize();
    note("minimize_button", minimize.rect, w);
    ImGui::SameLine();
    const Response close = title_bar_button(env, TitleBarKind::close);
    if (close.hovered) ImGui::SetTooltip("%s", t(TextKey::close_label).c_str());
    // Close goes through may_close, so a running worker can keep the window open.
    if (close.clicked && may_close()) ctx.request_close();
    note("close_button", close.rect, w);
    ImGui::PopStyleVar();
  }
  end_region(open);
}

void LauncherScreens::footer(const UiEnv& env, const Rect& w) {
  Painter p(ImGui::GetBackgroundDrawList());
  ImFont* font = env.fonts.get(FontFamily::proportional, 12.5F);
  const std::string text = app::footer_text(lang_, state_->client_version, state_->server_version);
  const Vec2 size = Painter::text_size(font, text);
  // Centred, 22 px above the bottom, rounded to whole pixels so the text stays sharp.
  const Vec2 pos{std::round(w.center().x - size.x * 0.5F), std::round(w.bottom - 22 - size.y * 0.5F)};
  p.text(font, pos + Vec2{0, 1}, {0, 0, 0, 200}, text);
  p.text(font, pos, {184, 170, 139, 217}, text);
}

}  // namespace zu::ui::screens

namespace zu::ui {

LauncherServices real_launcher_services(const app::Launch& launch, FrameContext& context) {
  const app::LauncherConfig& config = launch.config;
  const app::StatusProbeSettings probe{config.status_host, config.status_port, config.status_url};
  RepaintHandle repaint = context.repaint_handle();
  auto tasks = std::make_unique<app::ThreadTaskLauncher>(config.engine.extra_ca_file);
  // The probe's thread belongs to the launcher's task group: it stops with
  // it, a status request under way included.
  HttpClientOptions status_options = http_client_options(config.engine.extra_ca_file);
  // The status probe's requests check the task group's stop token, so stopping the tasks also cuts
  // a request in flight.
  status_options.cancelled = [stop = tasks->background().stop_token()] { return stop.stop_requested(); };
  auto status = app::start_status_probe(
      probe, launch.shot.has_value(), [repaint] { repaint.request(); },
      app::https_status_fetch(std::move(status_options)), tasks->background());
  return {std::move(tasks), std::move(status), app::launch_game};
}

std::unique_ptr<LauncherApp> make_launcher_app(const app::Launch& launch, FrameContext& context,
                                               LauncherServices services) {
  return std::make_unique<screens::LauncherScreens>(launch, context, std::move(services));
}

app::AppFactory launcher_factory() {
  // Each call builds the real services, then the screens that use them.
  return [](const app::Launch& launch, FrameContext& context) -> Result<std::unique_ptr<WindowApp>> {
    return std::unique_ptr<WindowApp>(make_launcher_app(launch, context, real_launcher_services(launch, context)));
  };
}

}  // namespace zu::ui
