/*
 * Draws the launcher window each frame with Dear ImGui and turns clicks and keys into AppState
 * actions. LauncherScreens owns the AppState, the task launcher and the host adapter. Its frame()
 * first applies worker events, keys, first-fit sizing and the taskbar, then paints the background
 * and panels, and finally the settings popup and the modal dialog on top. Each drawn element is
 * also recorded with its rectangle and text in drawn_, exposed through drawn().
 * real_launcher_services builds the threaded task launcher, status probe and game start that
 * launcher_factory passes into each new window app.
 */
#include "app/launcher_view.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/game_launch.h"
#include "app/screen_rules.h"
#include "app/status_header_view.h"
#include "app/workers.h"
#include "ornament/ornaments.h"
#include "server_status/https_status_fetch.h"
#include "server_status/status_probe.h"
#include "texts/compose.h"
#include "texts/texts.h"
#include "widgets/fonts.h"
#include "widgets/item.h"
#include "widgets/text_fit.h"
#include "widgets/theme.h"
#include "widgets/widgets.h"
#include "zu/http.h"
#include "zu/platform/process.h"
#include "zu/platform/utf8_path.h"

namespace zu::ui {
namespace {

using app::AppState;
using app::ModalKind;
using app::PhaseKind;
using app::TextKey;

// Regions only place items: they have no title, background, moving, saved layout, focus on
// appearing or keyboard navigation.
constexpr ImGuiWindowFlags region_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// A toolkit window over `rect` that paints nothing of its own. Regions stay
// in the order they are first made (later ones above); popups and dialogs
// are brought to the front every frame.
bool begin_region(const char* name, const Rect& rect, bool front = false, bool scroll = false) {
  ImGui::SetNextWindowPos({rect.left, rect.top});
  // Each side is at least 1 px, so an empty or inverted rect still yields a window.
  ImGui::SetNextWindowSize({std::max(rect.width(), 1.0F), std::max(rect.height(), 1.0F)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  // Regions that are not in front never rise when clicked, so their creation order decides
  // stacking.
  ImGuiWindowFlags flags = region_flags | (front ? 0 : ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (!scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  const bool open = ImGui::Begin(name, nullptr, flags);
  // The border and padding apply only when Begin runs, so they are popped right away and leave the
  // items inside unaffected.
  ImGui::PopStyleVar(2);
  if (open && front) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  // Glows and shadows reach past a region's edges: paint anywhere.
  if (open) ImGui::PushClipRect({-10000, -10000}, {10000, 10000}, false);
  return open;
}

void end_region(bool open) {
  // The clip rect is popped only when begin_region pushed it. End is called either way, because
  // the toolkit pairs every Begin with an End.
  if (open) ImGui::PopClipRect();
  ImGui::End();
}

Vec2 cursor() { return {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y}; }

// The black shadow, offset down by drop, is drawn first so the coloured text lies over it.
void shadowed_text(Painter& p, ImFont* font, Vec2 pos, float drop, Rgba color, std::string_view text) {
  p.text(font, pos + Vec2{0, drop}, {0, 0, 0, 200}, text);
  p.text(font, pos, color, text);
}

Vec2 wrapped_size(ImFont* font, std::string_view text, float wrap) {
  // FLT_MAX lifts the overall width limit, so only `wrap` breaks lines. The result is the whole
  // block's size, with its height counting every wrapped line.
  const ImVec2 s = font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

// Opaque text wrapped at `wrap` (the painter draws single lines only).
void wrapped_text(Painter& p, ImFont* font, Vec2 pos, Rgba color, std::string_view text, float wrap) {
  if (text.empty()) return;
  // The painter's premultiplied run is closed before drawing straight into its list, and the
  // colour is converted back to straight alpha for AddText.
  p.end_premultiplied();
  p.list()->AddText(font, font->FontSize, {pos.x, pos.y}, pack(premultiplied_to_straight(color)), text.data(),
                    text.data() + text.size(), wrap);
}

// Title lines come before detail lines, separated by newlines: {"A"} and {"B", "C"} give
// "A\nB\nC".
std::string joined_lines(const HeaderText& text) {
  std::string out;
  for (const auto* lines : {&text.title, &text.detail}) {
    for (const std::string& line : *lines) {
      if (!out.empty()) out += '\n';
      out += line;
    }
  }
  return out;
}

// The problem tone and any value outside the switch both map to the problem category.
StatusCategory category_of(app::StatusTone tone) {
  switch (tone) {
    case app::StatusTone::ready: return StatusCategory::ready;
    case app::StatusTone::working: return StatusCategory::working;
    case app::StatusTone::checking: return StatusCategory::checking;
    case app::StatusTone::problem: break;
  }
  return StatusCategory::problem;
}

// As in category_of, every tone not listed falls through to the problem colour.
Rgba title_color(app::StatusTone tone) {
  switch (tone) {
    case app::StatusTone::ready: return {140, 236, 168, 255};
    case app::StatusTone::working: return {170, 205, 255, 255};
    case app::StatusTone::checking: return {241, 208, 120, 255};
    case app::StatusTone::problem: break;
  }
  return {255, 150, 130, 255};
}

// The window side of the application state: wake-ups from any thread,
// flashing and closing from the user-interface thread.
class Host final : public app::WindowHost {
 public:
  // The repaint handle is taken once here, so request_repaint needs no access to the frame
  // context.
  explicit Host(FrameContext& context) : context_(context), repaint_(context.repaint_handle()) {}
  void request_repaint() override { repaint_.request(); }
  void flash_taskbar() override { context_.request_attention(); }
  void request_close() override { context_.request_close(); }

 private:
  FrameContext& context_;
  RepaintHandle repaint_;
};

// Keys by the toolkit's names. This toolkit version keeps key states by the
// platform's own key codes and maps its names onto them through the back
// end's key map, so a name must be looked up before it is tested.
bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// Member order matters: host_ and tasks_ are declared before state_, so they are built before it
// and destroyed after it, which the references AppState keeps require.
class LauncherScreens final : public LauncherApp {
 public:
  LauncherScreens(const app::Launch& launch, FrameContext& context, LauncherServices services)
      : host_(context),
        tasks_(std::move(services.tasks)),
        launch_game_(std::move(services.launch_game)),
        screenshot_(launch.shot.has_value()) {
    // state_ is built in the body, after tasks_ has taken the services' launcher, so the
    // AppState's reference binds to the owned object.
    state_ =
        std::make_unique<AppState>(launch.config, launch.settings, host_, *tasks_, std::move(services.server_status));
    // A screenshot launch sets up a fixed screen and never calls start(), so no state is read and
    // no check runs.
    if (launch.shot) {
      app::apply_screenshot_screen(*state_, launch.shot->state);
    } else {
      state_->start();
    }
  }

  AppState& state() override { return *state_; }
  [[nodiscard]] const std::vector<DrawnItem>& drawn() const override { return drawn_; }

  void frame(FrameContext& ctx) override {
    AppState& s = *state_;
    const UiEnv env = ctx.env();
    const Rect window = ctx.content_rect();
    // The language is read once per frame, so every t() in one frame uses the same language even
    // if the popup changes it partway through.
    lang_ = s.settings.lang;
    // drawn_ holds only this frame's elements.
    drawn_.clear();

    // Events are applied first, so the whole frame draws from what the workers last reported.
    s.drain_events();
    keyboard(ctx);
    first_fit(ctx, window);
    taskbar(ctx);

    // The background draw list lies beneath every toolkit window, so the mesh, particles and frame
    // never cover a region's items.
    Painter background(ImGui::GetBackgroundDrawList());
    draw_background_mesh(background, window, ctx.background().id);
    if (s.settings.particles) draw_particle_field(background, window, env);
    draw_window_frame(background, window);
    background.end_premultiplied();

    drag_zone(ctx, window);
    title_bar(ctx, env, window);
    const app::PanelLayout layout = app::panel_layout(window);
    // Panel frames go on the same background list after the first painter has ended, so they sit
    // above the mesh and particles but below every region.
    Painter frames(ImGui::GetBackgroundDrawList());
    panel_frame(frames, layout.news);
    panel_frame(frames, layout.status);
    frames.end_premultiplied();
    news_panel(env, layout.news);
    status_panel(ctx, env, layout.status);
    footer(env, window);
    // The popup and the dialog are made last and raised to the front by begin_region, so they
    // cover the panels.
    if (s.settings_open) settings_popup(env, window);
    if (s.modal != ModalKind::none) dialog(env, window);
  }

  void on_exit(const ExitInfo& info) override {
    // Screenshot runs never write the player's settings.
    if (screenshot_) return;
    // The position is replaced only when the platform reports one; otherwise the loaded value is
    // saved back.
    if (info.outer_position)
      state_->settings.window_pos = std::array<float, 2>{info.outer_position->x, info.outer_position->y};
    app::save_settings(state_->settings, state_->config.server_id);
  }

 private:
  // Each call copies the translated text into a new string.
  [[nodiscard]] std::string t(TextKey key) const { return std::string(app::tr(lang_, key)); }

  void log(std::string line) { state_->log_lines.push_back(std::move(line)); }

  void note(std::string name, const Rect& rect, const Rect& bounds, std::string text = {}) {
    drawn_.push_back({std::move(name), rect, bounds, std::move(text)});
  }
  // A button within `bounds` and its label within the button.
  void note_button(const std::string& name, const Response& button, const Rect& bounds) {
    note(name, button.rect, bounds);
    note(name + ".label", button.label, button.rect, button.label_text);
  }

  // While a modal is open, only Escape is handled: it closes the modal, and escape_used_ marks the
  // key as consumed so settings_popup, later in the same frame, does not close as well.
  void keyboard(FrameContext& ctx) {
    AppState& s = *state_;
    if (s.modal != ModalKind::none) {
      if (key_pressed(ImGuiKey_Escape)) {
        s.modal = ModalKind::none;
        escape_used_ = true;
      }
      return;
    }
    // Cleared only on frames that start with no modal, so the consumed Escape counts for exactly
    // the frame that closed the dialog.
    escape_used_ = false;
    const bool enter = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
    // Enter plays only in the ready phase with the popup closed; an open modal has already
    // returned above.
    if (enter && s.phase.kind == PhaseKind::ready && !s.settings_open) play(ctx);
  }

  // Tried once, as soon as the monitor size is known; until then each frame asks again. When
  // first_fit_size gives nothing, the window keeps its size.
  void first_fit(FrameContext& ctx, const Rect& window) {
    if (screenshot_ || first_fit_done_) return;
    const auto monitor = ctx.monitor_size();
    if (!monitor) return;
    first_fit_done_ = true;
    if (const auto size = app::first_fit_size({window.width(), window.height()}, *monitor)) ctx.set_inner_size(*size);
  }

  // The taskbar progress is created once, when a native window exists. A failed creation is not
  // retried, and without it no sync runs.
  void taskbar(FrameContext& ctx) {
    if (screenshot_) return;
    if (!taskbar_tried_ && ctx.native_window() != nullptr) {
      taskbar_tried_ = true;
      taskbar_ = platform::create_taskbar_progress(ctx.native_window());
      if (taskbar_) taskbar_sync_.emplace(*taskbar_);
    }
    if (taskbar_sync_) taskbar_sync_->update(app::taskbar_target(*state_));
  }

  // Calls launch_game_ directly on this thread rather than through AppState::start_game. Success
  // closes the window when close_on_launch is set; a failure shows the failed screen with the
  // rendered error.
  void play(FrameContext& ctx) {
    const Status started = launch_game_(state_->config);
    if (started) {
      if (state_->config.close_on_launch) ctx.request_close();
      return;
    }
    state_->fail(t(TextKey::fail_launch_title), started.error().render());
  }

  // A text that is not a web address is never handed to the platform; it and any open error end up
  // as a log line after the given prefix.
  void open_link(const std::string& url, std::string_view failure) {
    if (!app::is_web_url(url)) {
      log(fmt::format("{}{}", failure, "no es una dirección web"));
      return;
    }
    if (const std::error_code ec = platform::open_url(url)) log(fmt::format("{}{}", failure, ec.message()));
  }

  void drag_zone(FrameContext& ctx, const Rect& w) {
    // The zone covers the header's height as given by header_ratio, across the full width.
    const float height = app::drag_zone_height(w.height(), state_->config.header_ratio);
    const bool open = begin_region("##drag", {w.left, w.top, w.right, w.top + height});
    if (open) {
      // Below every other region, so the buttons get the pointer first.
      ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
      ImGui::InvisibleButton("##drag_zone", {w.width(), height});
      // A drag begins after 2 px of movement with the left button held on the zone. dragging_
      // makes begin_drag run once per drag, not once per frame.
      if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0F)) {
        if (!dragging_) ctx.begin_drag();
        dragging_ = true;
      } else {
        dragging_ = false;
      }
    }
    end_region(open);
  }

  void title_bar(FrameContext& ctx, const UiEnv& env, const Rect& w) {
    // A fixed strip, 118 px wide, 10 px from the right edge, holding the three title-bar buttons.
    const bool open = begin_region("##title_bar", {w.right - 128, w.top + 22, w.right - 10, w.top + 60});
    if (open) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 0});
      const Response settings = title_bar_button(env, TitleBarKind::settings);
      if (settings.hovered) ImGui::SetTooltip("%s", t(TextKey::settings_tip).c_str());
      if (settings.clicked) {
        state_->settings_open = !state_->settings_open;
      }
      // The button's rect is kept for the popup's placement and for the popup's outside-click test
      // later in this frame.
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
      if (close.clicked) ctx.request_close();
      note("close_button", close.rect, w);
      ImGui::PopStyleVar();
    }
    end_region(open);
  }

  void news_panel(const UiEnv& env, const Rect& panel) {
    const AppState& s = *state_;
    const Rect content{panel.left + 20, panel.top + 16, panel.right - 20, panel.bottom - 16};
    const bool open = begin_region("##news", content);
    // At most one link per frame, the last one clicked. It is opened after the region has ended.
    std::optional<std::string> pending_link;
    if (open) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
      Painter p(ImGui::GetWindowDrawList());
      ImGui::Dummy({0, 4});
      ImFont* name_font = env.fonts.get(FontFamily::cinzel, 24);
      const Vec2 name_pos = cursor();
      const Vec2 name_size = Painter::text_size(name_font, s.config.server_name);
      shadowed_text(p, name_font, name_pos, 1.6F, theme::gold, s.config.server_name);
      const float rule_y = name_pos.y + name_size.y + 4;
      p.line({name_pos.x, rule_y}, {name_pos.x + name_size.x, rule_y}, 1.0F, theme::gold_dark);
      draw_gem(p, {name_pos.x + name_size.x + 8, rule_y}, 2.08F, 2.6F, {theme::gold_mid});
      // Painting does not move the layout cursor, so a Dummy of the painted size follows each
      // painted block to keep later items below it.
      ImGui::Dummy({std::min(name_size.x, content.width()), name_size.y + 8});
      ImGui::Dummy({0, 2});
      ImFont* body = env.fonts.get(FontFamily::proportional, 14);
      const Vec2 tag_pos = cursor();
      wrapped_text(p, body, tag_pos, theme::parchment, s.config.tagline, content.width());
      ImGui::Dummy({0, wrapped_size(body, s.config.tagline, content.width()).y});
      if (s.config.news_enabled && !s.news.empty()) {
        ImGui::Dummy({0, 12});
        section_heading(env, t(TextKey::news_heading));
        ImGui::Dummy({0, 2});
        ImFont* row_font = env.fonts.get(FontFamily::proportional, 13.5F);
        // At most the first four news items are shown, whatever the list holds.
        for (std::size_t i = 0; i < std::min<std::size_t>(4, s.news.size()); ++i) {
          const app::NewsItem& item = s.news[i];
          const Vec2 cell = cursor();
          draw_gem(p, cell + Vec2{7, 8}, 3.2F, 4.0F, {theme::gold_mid});
          ImGui::Dummy({14, 16});
          ImGui::SameLine(0, 6);
          // Long titles are cut with an ellipsis so they stay inside the panel.
          const float room = std::max(content.right - (cell.x + 20), 10.0F);
          const std::string title = ellipsize(row_font, item.title, room);
          const Vec2 size = Painter::text_size(row_font, title);
          const ItemState sensed =
              place_item(fmt::format("##news{}", i), {std::max(size.x, 1.0F), 16}, item.url.has_value());
          // The text is centred vertically in the 16-px row and rounded to whole pixels.
          const Vec2 pos{sensed.rect.left, std::round(sensed.rect.center().y - size.y * 0.5F)};
          p.text(row_font, pos, theme::parchment, title);
          if (item.url && sensed.hovered) {
            p.line({sensed.rect.left, pos.y + size.y}, {sensed.rect.left + size.x, pos.y + size.y}, 1.0F,
                   theme::gold_dark);
          }
          if (item.url && sensed.clicked) pending_link = *item.url;
          note(fmt::format("news_title.{}", i), Rect::from_min_size(pos, size), content, title);
        }
        // The link to the full news appears only when a link is set, and only inside the news
        // section.
        if (!s.news_link.empty()) {
          ImGui::Dummy({0, 2});
          const Response link = link_label(env, t(TextKey::chronicles_link_label));
          if (link.clicked) pending_link = s.news_link;
          note("news_link", link.rect, content);
        }
      }
      p.end_premultiplied();
      ImGui::PopStyleVar();
    }
    end_region(open);
    if (pending_link) open_link(*pending_link, "No se pudo abrir el enlace: ");
  }

  void status_panel(FrameContext& ctx, const UiEnv& env, const Rect& panel) {
    const Rect content{panel.left + 22, panel.top + 18, panel.right - 22, panel.bottom - 18};
    const bool open = begin_region("##status", content);
    if (open) {
      Painter p(ImGui::GetWindowDrawList());
      constexpr float gap = 32;
      // The three rows are stacked 32 px apart. With content.top at 100, the header spans 100–170,
      // the progress row 202–220 and the actions 252–332.
      const Rect header{content.left, content.top, content.right, content.top + 70};
      status_header(p, env, header);
      const Rect progress{content.left, header.bottom + gap, content.right, header.bottom + gap + 18};
      progress_row(p, env, progress);
      const Rect actions{content.left, progress.bottom + gap, content.right, progress.bottom + gap + 80};
      action_area(ctx, env, actions);
      p.end_premultiplied();
    }
    end_region(open);
  }

  // The server status badge's kind and text, or none when no probe runs.
  [[nodiscard]] std::optional<std::pair<BadgeKind, std::string>> badge() const {
    const AppState& s = *state_;
    // Without a probe slot, a default snapshot is used in its place.
    const app::StatusSnapshot status = s.server_status ? s.server_status->get() : app::StatusSnapshot{};
    switch (status.code) {
      case app::StatusCode::disabled: return std::nullopt;
      case app::StatusCode::online_with_players:
        return std::pair{BadgeKind::online, app::badge_with_players(lang_, status.players)};
      case app::StatusCode::checking: return std::pair{BadgeKind::checking, t(TextKey::badge_checking)};
      case app::StatusCode::offline: return std::pair{BadgeKind::offline, t(TextKey::badge_offline)};
      case app::StatusCode::online: break;
    }
    return std::pair{BadgeKind::online, t(TextKey::badge_online)};
  }

  void status_header(Painter& p, const UiEnv& env, const Rect& header) {
    AppState& s = *state_;
    const app::StatusTone tone = app::status_tone(s.phase);
    draw_status_medallion(p, {header.left + 36, header.center().y}, category_of(tone), env);

    // The badge keeps 104 px (and 12 from the edge) clear on the right; a
    // wider badge (a long player count) narrows the text column with it.
    const auto status_badge_text = badge();
    const float badge_width = status_badge_text ? status_badge_width(env.fonts, status_badge_text->second) : 104.0F;
    const float text_left = header.left + 72;
    // Example: header 0–600 with a 104-px badge gives text_left 72 and wrap 600 − 12 − 104 − 72 −
    // 8 = 404, never less than 40.
    const float wrap = std::max(header.right - 12 - std::max(badge_width, 104.0F) - text_left - 8, 40.0F);
    const app::StatusTexts texts = app::status_texts(s);
    const HeaderText text = fit_header_text(env.fonts, texts.title, texts.detail, wrap, header.height());
    // The fitted text block is centred vertically in the header, at a whole-pixel top.
    float y = std::round(header.center().y - text.height * 0.5F);
    note("header_text", Rect::from_min_size({text_left, y}, {text.width, text.height}),
         {text_left, header.top, text_left + wrap, header.bottom}, joined_lines(text));
    for (const std::string& line : text.title) {
      shadowed_text(p, text.title_font, {text_left, y}, 1.2F, title_color(tone), line);
      y += text.title_font->FontSize;
    }
    y += header_text_gap;
    for (const std::string& line : text.detail) {
      p.text(text.detail_font, {text_left, y}, theme::parchment, line);
      y += text.detail_font->FontSize;
    }

    // Failed and cancelled screens move the badge to the top and add a details link at the bottom
    // right, which opens the log dialog.
    const bool problem = s.phase.kind == PhaseKind::failed || s.phase.kind == PhaseKind::cancelled;
    if (status_badge_text) {
      const float top = problem ? header.top + 10 : header.center().y - 12;
      const Rect rect{header.right - 12 - badge_width, top, header.right - 12, top + 24};
      status_badge(p, env, rect, status_badge_text->first, status_badge_text->second);
      note("badge", rect, header);
    }
    if (problem) {
      ImFont* font = env.fonts.get(FontFamily::proportional, 13);
      const std::string label = t(TextKey::details_link);
      const Vec2 size = Painter::text_size(font, label);
      const float middle = header.bottom - 17;
      ImGui::SetCursorScreenPos({header.right - 12 - size.x, std::round(middle - size.y * 0.5F)});
      const ItemState item = place_item("##details", size, true);
      const Rgba color = item.hovered ? theme::gold : theme::hyperlink;
      p.text(font, item.rect.min(), color, label);
      if (item.hovered)
        p.line({item.rect.left, item.rect.bottom + 1}, {item.rect.right, item.rect.bottom + 1}, 1.0F, color);
      if (item.clicked) s.modal = ModalKind::log_details;
      note("details_link", item.rect, header);
    }
  }

  void progress_row(Painter& p, const UiEnv& env, const Rect& row) {
    const app::ProgressRow progress = app::progress_row(*state_);
    // 52 px on the right are kept for the progress text, which starts 10 px after the bar.
    const float bar_width = row.width() - 52;
    ImGui::SetCursorScreenPos({row.left, row.top + 2});
    progress_bar(env, bar_width, static_cast<float>(progress.fraction), progress.shimmer);
    ImFont* font = env.fonts.get(FontFamily::proportional, 13);
    const Vec2 size = Painter::text_size(font, progress.text);
    p.text(font, {row.left + bar_width + 10, std::round(row.center().y - size.y * 0.5F)}, theme::gold, progress.text);
  }

  void action_area(FrameContext& ctx, const UiEnv& env, const Rect& area) {
    AppState& s = *state_;
    // The play button takes 44% of the width, clamped to 170–230. For a 500-px area it is 220, and
    // each button column is (500 − 220 − 12 − 8) / 2 = 130.
    const float play_width = std::clamp(0.44F * area.width(), 170.0F, 230.0F);
    const float column = std::max((area.width() - play_width - 12 - 8) / 2, 1.0F);
    const bool ready = s.phase.kind == PhaseKind::ready;
    const std::string register_url = app::trimmed_register_url(s.config.register_url);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 8});
    ImGui::SetCursorScreenPos({area.left, area.top});
    const Response reg =
        ornate_button(env, t(TextKey::register_label), !register_url.empty(), {column, 36}, ButtonStyle::secondary);
    if (reg.hovered)
      ImGui::SetTooltip("%s",
                        t(register_url.empty() ? TextKey::register_unavailable_tip : TextKey::register_tip).c_str());
    if (reg.clicked) open_link(register_url, "No se pudo abrir el registro: ");
    note_button("register_button", reg, area);
    ImGui::SameLine();
    // The second button's label, enabled state and action follow the phase and whether a cancel is
    // already requested.
    const app::SecondButton second = app::second_button(s.phase, s.cancel_requested->load());
    const Response action = ornate_button(env, t(second.label), second.enabled, {column, 36}, ButtonStyle::secondary);
    if (action.hovered && second.enabled && second.tip) ImGui::SetTooltip("%s", t(*second.tip).c_str());
    if (action.clicked) {
      if (second.action == app::SecondAction::check) s.start_check();
      if (second.action == app::SecondAction::cancel) s.cancel();
    }
    note_button("second_button", action, area);

    // The second row sits 44 px down: the 36-px buttons plus the 8-px item spacing.
    ImGui::SetCursorScreenPos({area.left, area.top + 44});
    // Repair is offered only when the phase is not busy; its click opens the confirmation dialog,
    // not the repair itself.
    const bool repair_enabled = !s.phase.busy();
    const Response repair =
        ornate_button(env, t(TextKey::repair_label), repair_enabled, {column, 36}, ButtonStyle::secondary);
    if (repair.hovered && repair_enabled) ImGui::SetTooltip("%s", t(TextKey::repair_tip).c_str());
    if (repair.clicked) s.modal = ModalKind::repair_prompt;
    note_button("repair_button", repair, area);
    ImGui::SameLine();
    const Response exit = ornate_button(env, t(TextKey::exit_label), true, {column, 36}, ButtonStyle::danger);
    if (exit.clicked) ctx.request_close();
    note_button("exit_button", exit, area);
    ImGui::PopStyleVar();

    // The play button spans both rows (80 px) at the area's right edge.
    ImGui::SetCursorScreenPos({area.right - play_width, area.top});
    const Response play_button =
        ornate_button(env, t(TextKey::play_label), ready, {play_width, 80}, ButtonStyle::primary);
    if (play_button.hovered && ready) ImGui::SetTooltip("%s", t(TextKey::play_tip).c_str());
    note_button("play_button", play_button, area);
    if (play_button.clicked && ready) play(ctx);
  }

  void footer(const UiEnv& env, const Rect& w) {
    Painter p(ImGui::GetBackgroundDrawList());
    ImFont* font = env.fonts.get(FontFamily::proportional, 12.5F);
    const std::string text = app::footer_text(lang_, state_->client_version, state_->server_version);
    const Vec2 size = Painter::text_size(font, text);
    const Vec2 pos{std::round(w.center().x - size.x * 0.5F), std::round(w.bottom - 22 - size.y * 0.5F)};
    p.text(font, pos + Vec2{0, 1}, {0, 0, 0, 200}, text);
    p.text(font, pos, {184, 170, 139, 217}, text);
  }

  void settings_popup(const UiEnv& env, const Rect& window) {
    AppState& s = *state_;
    // Placed from the settings button's rect, which title_bar stored earlier in this frame.
    const Rect popup = app::settings_popup_rect(settings_button_);
    bool changed = false;
    note("popup", popup, window);
    const bool open = begin_region("##settings", popup, true);
    if (open) {
      Painter p(ImGui::GetWindowDrawList());
      drop_shadow(p, popup, 10);
      inset_panel(p, popup, 10);
      p.stroke_octagon(popup, 10, 1.4F, theme::gold_mid);
      p.end_premultiplied();
      ImGui::SetCursorScreenPos({popup.left + 16, popup.top + 14});
      ImGui::BeginGroup();
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 6});
      const float width = popup.width() - 32;
      const float half = (width - 8) / 2;
      // Rows of text are one em high and the 4-px space before the buttons
      // adds to a single item spacing: with the fonts' full line heights and
      // spacing on both sides of the space the last button would hang out of
      // the popup.
      const auto label = [&](FontFamily family, float em, Rgba color, const std::string& text) {
        p.text(env.fonts.get(family, em), cursor(), color, text);
        ImGui::Dummy({0, em});
      };
      label(FontFamily::cinzel, 14, theme::gold, t(TextKey::settings_tip));
      label(FontFamily::proportional, 12.5F, theme::parchment, t(TextKey::language_label));
      // Any choice click sets changed, so the settings are saved once, after the popup's region
      // has ended.
      const auto choice = [&](const char* name, std::string_view text, bool selected) {
        const Response r = choice_button(env, text, selected, half);
        note_button(name, r, popup);
        changed = changed || r.clicked;
        return r.clicked;
      };
      if (choice("popup.spanish", app::spanish_name, s.settings.lang == app::Language::es))
        s.settings.lang = app::Language::es;
      ImGui::SameLine();
      if (choice("popup.english", app::english_name, s.settings.lang == app::Language::en))
        s.settings.lang = app::Language::en;
      label(FontFamily::proportional, 12.5F, theme::parchment, t(TextKey::particles_label));
      if (choice("popup.particles_on", t(TextKey::on_label), s.settings.particles)) s.settings.particles = true;
      ImGui::SameLine();
      if (choice("popup.particles_off", t(TextKey::off_label), !s.settings.particles)) s.settings.particles = false;
      // Adds the 4-px gap before the buttons without a second item spacing.
      ImGui::SetCursorScreenPos({cursor().x, cursor().y + 4});
      const Response graphics =
          ornate_button(env, t(TextKey::graphics_label), true, {width, 36}, ButtonStyle::secondary);
      if (graphics.clicked) start_graphics_tool();
      note_button("popup.graphics", graphics, popup);
      const Response folder =
          ornate_button(env, t(TextKey::open_folder_label), true, {width, 36}, ButtonStyle::secondary);
      if (folder.clicked) open_game_folder();
      note_button("popup.folder", folder, popup);
      ImGui::PopStyleVar();
      ImGui::EndGroup();
      p.end_premultiplied();
    }
    end_region(open);

    // Closing rules: a completed click outside the popup and the Settings
    // button, or Escape. The button's own toggle is handled where it is drawn.
    const ImGuiIO& io = ImGui::GetIO();
    bool clicked = false;
    // A release of any mouse button counts as a completed click.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) clicked = clicked || ImGui::IsMouseReleased(b);
    const Vec2 mouse{io.MousePos.x, io.MousePos.y};
    // A click outside both the popup and its button closes it. Otherwise Escape closes it, unless
    // the key already closed a modal this frame.
    if (clicked && ImGui::IsMousePosValid() && !popup.contains(mouse) && !settings_button_.contains(mouse)) {
      s.settings_open = false;
    } else if (!escape_used_ && key_pressed(ImGuiKey_Escape)) {
      s.settings_open = false;
    }
    // Any change is saved at once, not only at exit; screenshot runs never write.
    if (changed && !screenshot_) app::save_settings(s.settings, s.config.server_id);
  }

  void start_graphics_tool() {
    const AppState& s = *state_;
    // The tool is expected as gfxsetup.exe directly in the game folder; when it is absent, only a
    // log line results.
    const std::filesystem::path tool = s.config.game_dir / "gfxsetup.exe";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(tool, ec)) {
      log("No se encontró gfxsetup.exe en la carpeta del juego.");
      return;
    }
    // The tool runs with the game folder as its working folder; a start error is logged, not shown
    // as a failure.
    if (const std::error_code failed = platform::start_process(tool, {}, s.config.game_dir))
      log(fmt::format("No se pudo abrir la configuración gráfica: {}", failed.message()));
  }

  void open_game_folder() {
    if (const std::error_code failed = platform::open_folder(state_->config.game_dir))
      log(fmt::format("No se pudo abrir la carpeta del juego: {}", failed.message()));
  }

  void dialog(const UiEnv& env, const Rect& window) {
    AppState& s = *state_;
    // Any modal other than the log details shows the repair prompt.
    const bool log_dialog = s.modal == ModalKind::log_details;
    const Rect rect = app::dialog_rect(window, s.modal);
    const Rect content{rect.left + 26, rect.top + 24, rect.right - 26, rect.bottom - 24};
    note("dialog", rect, window);
    // The dialog's region covers the whole window so clicks outside it reach nothing.
    const bool open = begin_region("##dialog", window, true);
    if (open) {
      Painter p(ImGui::GetWindowDrawList());
      // Dims the whole window behind the dialog panel.
      p.fill_octagon(window, 26, {0, 0, 0, 150});
      panel_frame(p, rect);
      p.end_premultiplied();
      ImGui::SetCursorScreenPos({content.left, content.top});
      ImGui::BeginGroup();
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {12, 10});
      dialog_title(env, t(log_dialog ? TextKey::log_title : TextKey::repair_prompt_title));
      const float half = (content.width() - 12) / 2;
      if (log_dialog) {
        const Vec2 at = cursor();
        // The log area stops 56 px above the content's bottom, leaving room for the 36-px button
        // row.
        const Rect area{at.x, at.y, content.right, content.bottom - 56};
        inset_panel(p, area, 8);
        p.end_premultiplied();
        ImGui::SetCursorScreenPos({area.left + 10, area.top + 10});
        ImFont* mono = env.fonts.get(FontFamily::monospace, 12);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
        note("log_area", area, content);
        // Lines wider than the area scroll sideways rather than being lost.
        ImGui::BeginChild("##log", {area.width() - 20, area.height() - 20}, false,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PushFont(mono);
        // Only the lines in view are laid out, so a log of any length costs
        // the same per frame.
        ImGuiListClipper clipper;
        // The clipper counts in int, so the line count is capped at INT_MAX.
        clipper.Begin(static_cast<int>(std::min<std::size_t>(s.log_lines.size(), INT_MAX)));
        while (clipper.Step()) {
          for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string& line = s.log_lines[static_cast<std::size_t>(i)];
            const bool error = line.starts_with("Error");
            const Rgba color = error ? Rgba{255, 150, 130, 255} : theme::parchment;
            ImGui::PushStyleColor(ImGuiCol_Text, pack(color));
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            ImGui::PopStyleColor();
          }
        }
        clipper.End();
        // Follow new lines while the view is at the end.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1) ImGui::SetScrollHereY(1.0F);
        ImGui::PopFont();
        ImGui::EndChild();
        ImGui::PopStyleVar();
        ImGui::SetCursorScreenPos({content.left, content.bottom - 36});
        const Response copy = ornate_button(env, t(TextKey::copy_label), true, {half, 36}, ButtonStyle::secondary);
        note_button("dialog.left", copy, content);
        // Copies every line, joined by newlines with none after the last, into the clipboard.
        if (copy.clicked) {
          std::string text;
          for (std::size_t i = 0; i < s.log_lines.size(); ++i) {
            if (i > 0) text += '\n';
            text += s.log_lines[i];
          }
          ImGui::SetClipboardText(text.c_str());
        }
        ImGui::SameLine();
        const Response close = ornate_button(env, t(TextKey::close_label), true, {half, 36}, ButtonStyle::danger);
        note_button("dialog.right", close, content);
        if (close.clicked) s.modal = ModalKind::none;
      } else {
        ImFont* body = env.fonts.get(FontFamily::proportional, 14);
        const std::string text = t(TextKey::repair_prompt_body);
        const Vec2 at = cursor();
        wrapped_text(p, body, at, theme::cream, text, content.width());
        const Vec2 body_size = wrapped_size(body, text, content.width());
        note("dialog.body", Rect::from_min_size(at, body_size), content);
        ImGui::Dummy({content.width(), body_size.y});
        ImGui::Dummy({0, 8});
        const Response cancel = ornate_button(env, t(TextKey::cancel_label), true, {half, 36}, ButtonStyle::danger);
        note_button("dialog.left", cancel, content);
        if (cancel.clicked) s.modal = ModalKind::none;
        ImGui::SameLine();
        const Response confirm = ornate_button(env, t(TextKey::repair_label), true, {half, 36}, ButtonStyle::secondary);
        note_button("dialog.right", confirm, content);
        // start_repair closes the modal and starts the repair in one step.
        if (confirm.clicked) s.start_repair();
      }
      ImGui::PopStyleVar();
      ImGui::EndGroup();
      p.end_premultiplied();
    }
    end_region(open);
  }

  Host host_;
  std::unique_ptr<app::TaskLauncher> tasks_;
  std::function<Status(const BuildConfig&)> launch_game_;
  std::unique_ptr<AppState> state_;
  bool screenshot_;
  // Refreshed from the settings at the start of every frame; the initial value matters only before
  // the first frame.
  app::Language lang_ = app::Language::es;
  bool first_fit_done_ = false;
  bool taskbar_tried_ = false;
  std::unique_ptr<platform::TaskbarProgress> taskbar_;
  std::optional<app::TaskbarSync> taskbar_sync_;
  bool dragging_ = false;
  // Set on the frame Escape closed a modal, so the popup ignores that same key press.
  bool escape_used_ = false;
  // Filled by title_bar each frame and read by settings_popup later in the same frame.
  Rect settings_button_;
  std::vector<DrawnItem> drawn_;
};

}  // namespace

LauncherServices real_launcher_services(const app::Launch& launch, FrameContext& context) {
  const BuildConfig& config = launch.config;
  // The probe reads the host, port and address from the configuration.
  const app::StatusProbeSettings probe{config.status_host, config.status_port, config.status_url};
  RepaintHandle repaint = context.repaint_handle();
  // The probe is told whether this is a screenshot run, and it wakes the window through the
  // repaint handle when it has news. Its fetcher uses the configuration's HTTP client options.
  return {std::make_unique<app::ThreadTaskLauncher>(config),
          app::start_status_probe(
              probe, launch.shot.has_value(), [repaint] { repaint.request(); },
              app::https_status_fetch(http_client_options(config))),
          app::launch_game};
}

std::unique_ptr<LauncherApp> make_launcher_app(const app::Launch& launch, FrameContext& context,
                                               LauncherServices services) {
  return std::make_unique<LauncherScreens>(launch, context, std::move(services));
}

app::AppFactory launcher_factory() {
  // Each window gets fresh real services; the factory in this form always returns a value, never
  // an error.
  return [](const app::Launch& launch, FrameContext& context) -> Result<std::unique_ptr<WindowApp>> {
    return std::unique_ptr<WindowApp>(make_launcher_app(launch, context, real_launcher_services(launch, context)));
  };
}

}  // namespace zu::ui
