/*
 * Runs a showcase of the launcher window that shows fixed sample screens instead of a real patch.
 * screen_ picks the screen, and look_for turns it into the texts, badge, progress and button
 * states the status panel draws. Each frame paints the background, motes and frame onto the
 * background draw list, then builds toolkit regions for the drag zone, title bar, panels and
 * footer, and last the settings popup or a dialog when screen_ asks for one. In screenshot mode
 * the start screen comes from the shot's state and settings are never saved.
 */
#include "showcase/showcase_app.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ornament/ornaments.h"
#include "widgets/fonts.h"
#include "widgets/theme.h"
#include "widgets/widgets.h"

namespace zu::ui {
namespace {

// Holds one sample screen's fixed content: the medallion glyph, title and detail text, badge,
// progress as a 0…1 fraction with its shimmer, whether JUGAR is enabled, and the second button's
// label.
struct ScreenLook {
  StatusCategory category;
  const char* title;
  const char* detail;
  Rgba title_color;
  BadgeKind badge;
  const char* badge_text;
  float progress;
  bool shimmer;
  bool play_enabled;
  const char* second_action;
};

// The default branch covers ready and every screen without its own case (settings and both
// dialogs), so those show the ready panel behind them.
ScreenLook look_for(ShowcaseScreen screen) {
  constexpr Rgba ready{140, 236, 168, 255};
  constexpr Rgba working{170, 205, 255, 255};
  constexpr Rgba problem{255, 150, 130, 255};
  constexpr Rgba checking{241, 208, 120, 255};
  switch (screen) {
    case ShowcaseScreen::checking:
      return {StatusCategory::checking,
              "Verificando recursos",
              "Comparando archivos con el servidor…",
              checking,
              BadgeKind::checking,
              "Comprobando…",
              0.0F,
              false,
              false,
              "Actualizar"};
    // Progress 0.3714 shows as 37% in the status panel, the lround of 37.14.
    case ShowcaseScreen::working:
      return {StatusCategory::working,
              "Actualizando el cliente",
              "cobalt.grf · 3 de 7\n12,4 / 38,0 MB · 2,1 MB/s · 12 s",
              working,
              BadgeKind::online,
              "En línea · 214",
              0.3714F,
              true,
              false,
              "Cancelar"};
    case ShowcaseScreen::problem:
      return {StatusCategory::problem,
              "No se pudo actualizar",
              "no se pudo descargar el manifiesto (tiempo de…",
              problem,
              BadgeKind::offline,
              "Fuera de línea",
              0.0F,
              false,
              false,
              "Reintentar"};
    // Only this look enables the play button and fills the bar.
    default:
      return {StatusCategory::ready,
              "Cliente actualizado",
              "Versión v42 · listo para jugar",
              ready,
              BadgeKind::online,
              "En línea",
              1.0F,
              false,
              true,
              "Actualizar"};
  }
}

// Regions have no title, background, moving, saved settings, focus on appearing or keyboard
// navigation; they are only containers placed by code.
constexpr ImGuiWindowFlags region_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// A toolkit window over `rect` that paints nothing of its own. Regions stay
// in the order they are first made (later ones above); only popups and
// dialogs come to the front when clicked.
bool begin_region(const char* name, const Rect& rect, bool popup = false) {
  // Plain regions keep their stacking order when clicked; only popups may rise to the front.
  const ImGuiWindowFlags extra = popup ? 0 : ImGuiWindowFlags_NoBringToFrontOnFocus;
  // Position and size are set again every frame, so regions follow the window rect as it changes.
  ImGui::SetNextWindowPos({rect.left, rect.top});
  ImGui::SetNextWindowSize({rect.width(), rect.height()});
  // The border and padding styles are read only by Begin, so they are popped right after it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  const bool open = ImGui::Begin(name, nullptr, region_flags | extra);
  ImGui::PopStyleVar(2);
  // Glows and shadows reach past a region's edges: paint anywhere.
  if (open) ImGui::PushClipRect({-10000, -10000}, {10000, 10000}, false);
  // The caller must call end_region(open) whatever open is, since ImGui::End has to pair every
  // Begin.
  return open;
}

void end_region(bool open) {
  // Pops the clip rect only when begin_region pushed it.
  if (open) ImGui::PopClipRect();
  ImGui::End();
}

void shadowed_text(Painter& p, ImFont* font, Vec2 pos, float drop, Rgba shadow, Rgba color, std::string_view text) {
  // The shadow goes first, offset down by drop, so the text is painted over it.
  p.text(font, pos + Vec2{0, drop}, shadow, text);
  p.text(font, pos, color, text);
}

class ShowcaseApp final : public WindowApp {
 public:
  // screenshot_ is true whenever the launch carries a shot, and the shot's state picks the first
  // screen; otherwise the showcase opens on ready.
  explicit ShowcaseApp(const app::Launch& launch)
      : config_(launch.config),
        settings_(launch.settings),
        screenshot_(launch.shot.has_value()),
        screen_(launch.shot ? showcase_screen_for(launch.shot->state) : ShowcaseScreen::ready) {}

  void frame(FrameContext& ctx) override {
    const UiEnv env = ctx.env();
    const Rect window = ctx.content_rect();
    // Escape, without key repeat, closes any popup or dialog by returning to ready.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) screen_ = ShowcaseScreen::ready;

    // Background decorations go on the background draw list, below every region built after them.
    Painter background(ImGui::GetBackgroundDrawList());
    draw_background_mesh(background, window, ctx.background().id);
    // settings_.particles can be switched in the settings popup and takes effect on the next
    // frame.
    if (settings_.particles) draw_particle_field(background, window, env);
    draw_window_frame(background, window);
    background.end_premultiplied();

    // The drag zone is built first and sent to the back. The popup and dialog come last, so they
    // are built above the panels.
    drag_zone(ctx, window);
    title_bar(ctx, env, window);
    panels(ctx, env, window);
    footer(env, window);
    if (screen_ == ShowcaseScreen::settings) settings_popup(env);
    if (screen_ == ShowcaseScreen::repair_dialog || screen_ == ShowcaseScreen::log_dialog) dialog(env, window);
  }

  void on_exit(const ExitInfo& info) override {
    // Like the launcher: remember where the window was, never in screenshot mode.
    if (screenshot_) return;
    // The window position is stored only when the platform reported one; the settings are saved
    // either way.
    if (info.outer_position)
      settings_.window_pos = std::array<float, 2>{info.outer_position->x, info.outer_position->y};
    app::save_settings(settings_, config_.server_id);
  }

 private:
  void drag_zone(FrameContext& ctx, const Rect& w) {
    // Example: header_ratio 0.45 on a 600-px window gives 0.85·600·0.45 = 229.5, cut to 140; on a
    // 300-px window it gives 114.75.
    const float ratio = std::clamp(config_.header_ratio, 0.38F, 0.52F);
    const float height = std::clamp(0.85F * w.height() * ratio, 48.0F, 140.0F);
    const bool open = begin_region("##drag", {w.left, w.top, w.right, w.top + height});
    if (open) {
      // Below every other region, so the title-bar buttons get the pointer first.
      ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
      ImGui::InvisibleButton("##drag_zone", {w.width(), height});
      // The 2-px drag threshold keeps a plain click from moving the window.
      if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0F)) {
        // begin_drag is called only on the first frame of a drag. dragging_ is cleared on any
        // frame where the zone is not both held and dragged.
        if (!dragging_) ctx.begin_drag();
        dragging_ = true;
      } else {
        dragging_ = false;
      }
    }
    end_region(open);
  }

  void title_bar(FrameContext& ctx, const UiEnv& env, const Rect& w) {
    // A 106 × 30 strip, 22 px in from the top-right corner, holds three buttons 8 px apart.
    const bool open = begin_region("##title_bar", {w.right - 128, w.top + 22, w.right - 22, w.top + 52});
    if (open) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 0});
      const Response settings = title_bar_button(env, TitleBarKind::settings);
      if (settings.hovered) ImGui::SetTooltip("Ajustes");
      if (settings.clicked)
        screen_ = screen_ == ShowcaseScreen::settings ? ShowcaseScreen::ready : ShowcaseScreen::settings;
      // The button's rect is kept so settings_popup, called later in the same frame, can hang the
      // popup below it.
      settings_button_ = settings.rect;
      ImGui::SameLine();
      const Response minimize = title_bar_button(env, TitleBarKind::minimize);
      if (minimize.hovered) ImGui::SetTooltip("Minimizar");
      if (minimize.clicked) ctx.minimize();
      ImGui::SameLine();
      const Response close = title_bar_button(env, TitleBarKind::close);
      if (close.hovered) ImGui::SetTooltip("Cerrar");
      if (close.clicked) ctx.request_close();
      ImGui::PopStyleVar();
    }
    end_region(open);
  }

  void panels(FrameContext& ctx, const UiEnv& env, const Rect& w) {
    // Margins scale with the window within 34…56 px, and each panel width scales within its own
    // range.
    const float mx = std::clamp(0.038F * w.width(), 34.0F, 56.0F);
    const float my = std::clamp(0.06F * w.height(), 34.0F, 56.0F);
    float news_width = std::clamp(0.36F * w.width(), 380.0F, 500.0F);
    float status_width = std::clamp(0.38F * w.width(), 400.0F, 520.0F);
    const float available = std::max(w.width() - 2 * mx - 24, 200.0F);
    // When both panels do not fit between the margins with a 24-px gap, both shrink by the same
    // factor. Example: an 800-px window gives margins of 34, widths of 380 and 400, and available
    // 708, so k ≈ 0.908 and the widths become about 345 and 363.
    if (available < news_width + status_width) {
      const float k = available / (news_width + status_width);
      news_width *= k;
      status_width *= k;
    }
    // Both panels are 268 px tall and end my px above the window bottom.
    const float top = w.bottom - my - 268;
    const Rect news{w.left + mx, top, w.left + mx + news_width, top + 268};
    const Rect status{w.right - mx - status_width, top, w.right - mx, top + 268};
    // Panel frames go on the background list, under the regions that hold the panels' contents.
    Painter frames(ImGui::GetBackgroundDrawList());
    panel_frame(frames, news);
    panel_frame(frames, status);
    news_panel(env, news.shrink(0).translate(0, 0));
    status_panel(ctx, env, status);
  }

  void news_panel(const UiEnv& env, const Rect& panel) {
    const Rect content{panel.left + 20, panel.top + 16, panel.right - 20, panel.bottom - 16};
    // end_region is still needed when Begin reports closed, since ImGui::End must follow every
    // Begin.
    if (!begin_region("##news", content)) {
      end_region(false);
      return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 3});
    Painter p(ImGui::GetWindowDrawList());
    ImFont* title_font = env.fonts.get(FontFamily::cinzel, 24);
    ImGui::Dummy({0, 4});
    // Text is painted straight at the cursor. Each Dummy after it reserves that space, since
    // painting alone does not move the layout cursor.
    const Vec2 name_pos{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
    const Vec2 name_size = Painter::text_size(title_font, config_.server_name);
    shadowed_text(p, title_font, name_pos, 1.6F, {0, 0, 0, 200}, theme::gold, config_.server_name);
    const float rule_y = name_pos.y + name_size.y + 4;
    // A gold rule 4 px under the server name, as wide as the name, ends in a small gem 8 px past
    // it.
    p.line({name_pos.x, rule_y}, {name_pos.x + name_size.x, rule_y}, 1.0F, theme::gold_dark);
    draw_gem(p, {name_pos.x + name_size.x + 8, rule_y}, 2.08F, 2.6F, {theme::gold_mid});
    ImGui::Dummy({name_size.x, name_size.y + 8});
    ImGui::Dummy({0, 2});
    ImFont* body = env.fonts.get(FontFamily::proportional, 14);
    const Vec2 tag_pos{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
    p.text(body, tag_pos, theme::parchment, config_.tagline);
    ImGui::Dummy({0, Painter::text_size(body, config_.tagline).y});
    ImGui::Dummy({0, 12});
    section_heading(env, "Crónicas del Reino");
    ImGui::Dummy({0, 2});
    ImFont* row_font = env.fonts.get(FontFamily::proportional, 13.5F);
    // At most the first four news titles are listed.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, config_.default_news.size()); ++i) {
      const Vec2 cell{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
      draw_gem(p, cell + Vec2{7, 8}, 3.2F, 4.0F, {theme::gold_mid});
      const std::string& title = config_.default_news[i];
      const Vec2 size = Painter::text_size(row_font, title);
      // Each row is 16 px tall, and the title is centred on the gem's height of 8 px.
      p.text(row_font, cell + Vec2{20, std::round(8 - size.y * 0.5F)}, theme::parchment, title);
      ImGui::Dummy({14, 16});
    }
    ImGui::Dummy({0, 2});
    link_label(env, "› Ver crónicas del parche");
    p.end_premultiplied();
    ImGui::PopStyleVar();
    end_region(true);
  }

  void status_panel(FrameContext& ctx, const UiEnv& env, const Rect& panel) {
    // The log dialog shows the problem screen behind it.
    const ScreenLook look = look_for(screen_ == ShowcaseScreen::log_dialog ? ShowcaseScreen::problem : screen_);
    const Rect content{panel.left + 22, panel.top + 18, panel.right - 22, panel.bottom - 18};
    if (!begin_region("##status", content)) {
      end_region(false);
      return;
    }
    Painter p(ImGui::GetWindowDrawList());
    constexpr float gap = 32;
    const Rect header{content.left, content.top, content.right, content.top + 70};

    draw_status_medallion(p, {header.left + 36, header.center().y}, look.category, env);
    ImFont* title_font = env.fonts.get(FontFamily::cinzel, 17);
    ImFont* detail_font = env.fonts.get(FontFamily::proportional, 13);
    // The wrap width is the space between the text's left edge, 72 px in, and the 116 px kept for
    // the badge on the right. Example: a 400-px header gives 400 − 116 − 72 − 8 = 204, never below
    // 40.
    const float wrap = std::max(header.right - 116 - (header.left + 72) - 8, 40.0F);
    const ImVec2 title_size = title_font->CalcTextSizeA(title_font->FontSize, FLT_MAX, wrap, look.title);
    const ImVec2 detail_size = detail_font->CalcTextSizeA(detail_font->FontSize, FLT_MAX, wrap, look.detail);
    const float block = title_size.y + 3 + detail_size.y;
    // The title and the detail, 3 px apart, are centred together on the header's middle.
    const float text_top = std::round(header.center().y - block * 0.5F);
    shadowed_text(p, title_font, {header.left + 72, text_top}, 1.2F, {0, 0, 0, 200}, look.title_color, look.title);
    p.end_premultiplied();
    // The detail is added straight to the draw list so it wraps at the same width it was measured
    // with.
    p.list()->AddText(detail_font, detail_font->FontSize, {header.left + 72, text_top + title_size.y + 3},
                      pack(theme::parchment), look.detail, nullptr, wrap);
    const float badge_width = status_badge_width(env.fonts, look.badge_text);
    // The problem look pins its badge 10 px below the header top; every other look centres it on
    // the header's middle.
    const Rect badge =
        look.category == StatusCategory::problem
            ? Rect{header.right - 12 - badge_width, header.top + 10, header.right - 12, header.top + 34}
            : Rect{header.right - 12 - badge_width, header.center().y - 12, header.right - 12, header.center().y + 12};
    status_badge(p, env, badge, look.badge, look.badge_text);

    ImGui::SetCursorScreenPos({content.left, header.bottom + gap - 16 + 2});
    // The bar leaves 52 px on its right for the percentage.
    const float bar_width = content.width() - 52;
    ImGui::SetCursorScreenPos({content.left, header.bottom + gap});
    progress_bar(env, bar_width, look.progress, look.shimmer);
    // Zero progress shows a dash instead of 0%, and 1.0 shows 100%.
    const std::string percent =
        look.progress > 0 ? std::to_string(static_cast<int>(std::lround(look.progress * 100))) + "%" : "—";
    p.text(detail_font, {content.left + bar_width + 10, header.bottom + gap - 1}, theme::gold, percent);

    // The buttons start one gap below the bar, counting the bar as 18 px tall.
    const float action_top = header.bottom + gap + 18 + gap;
    const float play_width = std::clamp(0.44F * content.width(), 170.0F, 230.0F);
    // Two equal columns share the width left by the play button and the 12- and 8-px gaps.
    // Example: a 456-px content gives a play width of 200.64 and columns of (456 − 200.64 − 20) /
    // 2 = 117.68 px.
    const float column = std::max((content.width() - play_width - 12 - 8) / 2, 1.0F);
    ImGui::SetCursorScreenPos({content.left, action_top});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 8});
    // Of the four secondary-row buttons only Salir acts; the second one is disabled while
    // checking, and Reparar while working.
    ornate_button(env, "Registrar", true, {column, 36}, ButtonStyle::secondary);
    ImGui::SameLine();
    ornate_button(env, look.second_action, look.category != StatusCategory::checking, {column, 36},
                  ButtonStyle::secondary);
    ImGui::SetCursorScreenPos({content.left, action_top + 44});
    ornate_button(env, "Reparar", look.category != StatusCategory::working, {column, 36}, ButtonStyle::secondary);
    ImGui::SameLine();
    // Salir, in danger style, closes the window.
    if (ornate_button(env, "Salir", true, {column, 36}, ButtonStyle::danger).clicked) ctx.request_close();
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos({content.right - play_width, action_top});
    // The 80-px play button spans both 36-px rows and the 8-px space between them.
    const Response play = ornate_button(env, "JUGAR", look.play_enabled, {play_width, 80}, ButtonStyle::primary);
    if (play.hovered && look.play_enabled) ImGui::SetTooltip("Enter para jugar");
    p.end_premultiplied();
    end_region(true);
  }

  void footer(const UiEnv& env, const Rect& w) {
    Painter p(ImGui::GetBackgroundDrawList());
    ImFont* font = env.fonts.get(FontFamily::proportional, 12.5F);
    const std::string text = "Cliente v42 · Launcher v" + std::string(launcher_version()) + " · Servidor v43";
    const Vec2 size = Painter::text_size(font, text);
    // Centred horizontally, with its middle 22 px above the window bottom.
    const Vec2 pos{std::round(w.center().x - size.x * 0.5F), std::round(w.bottom - 22 - size.y * 0.5F)};
    shadowed_text(p, font, pos, 1.0F, {0, 0, 0, 200}, {184, 170, 139, 217}, text);
  }

  void settings_popup(const UiEnv& env) {
    // The 268 × 232 popup ends 76 px right of the settings button's right edge and starts 10 px
    // below it; its region is inset by 16 and 14 px.
    const Rect popup{settings_button_.right + 76 - 268, settings_button_.bottom + 10, settings_button_.right + 76,
                     settings_button_.bottom + 10 + 232};
    const bool open =
        begin_region("##settings", {popup.left + 16, popup.top + 14, popup.right - 16, popup.bottom - 14}, true);
    // Raised above the panels on every frame it is shown.
    if (open) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (open) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 6});
      Painter p(ImGui::GetWindowDrawList());
      // The shadow, fill and gold outline are painted in the region's own list, so they lie above
      // the panels.
      drop_shadow(p, popup, 10);
      inset_panel(p, popup, 10);
      p.stroke_octagon(popup, 10, 1.4F, theme::gold_mid);
      const auto label = [&](FontFamily family, float em, Rgba color, std::string_view text) {
        ImFont* font = env.fonts.get(family, em);
        const Vec2 pos{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
        p.text(font, pos, color, text);
        ImGui::Dummy({0, Painter::text_size(font, text).y});
      };
      // Each row holds two choice buttons of equal width with 8 px between them.
      const float half = (ImGui::GetContentRegionAvail().x - 8) / 2;
      label(FontFamily::cinzel, 14, theme::gold, "Ajustes");
      label(FontFamily::proportional, 12.5F, theme::parchment, "Idioma");
      // Choices change settings_ at once; they reach disk only through on_exit.
      if (choice_button(env, "Español", settings_.lang == app::Language::es, half).clicked)
        settings_.lang = app::Language::es;
      ImGui::SameLine();
      if (choice_button(env, "English", settings_.lang == app::Language::en, half).clicked)
        settings_.lang = app::Language::en;
      label(FontFamily::proportional, 12.5F, theme::parchment, "Partículas doradas");
      if (choice_button(env, "Activadas", settings_.particles, half).clicked) settings_.particles = true;
      ImGui::SameLine();
      if (choice_button(env, "Desactivadas", !settings_.particles, half).clicked) settings_.particles = false;
      ImGui::Dummy({0, 4});
      // This button spans both columns, and clicking it has no effect.
      ornate_button(env, "Configuración gráfica", true, {half * 2 + 8, 30}, ButtonStyle::secondary);
      p.end_premultiplied();
      ImGui::PopStyleVar();
    }
    end_region(open);
  }

  void dialog(const UiEnv& env, const Rect& w) {
    const bool log = screen_ == ShowcaseScreen::log_dialog;
    // The log dialog is 640 × 400 and the repair dialog 470 × 236, both centred 20 px below the
    // window's middle.
    const Vec2 size = log ? Vec2{640, 400} : Vec2{470, 236};
    const Rect rect = Rect::from_center_size(w.center() + Vec2{0, 20}, size);
    const Rect content{rect.left + 26, rect.top + 24, rect.right - 26, rect.bottom - 24};
    const bool open = begin_region("##dialog", content, true);
    if (open) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (open) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {10, 10});
      Painter p(ImGui::GetWindowDrawList());
      // A translucent black octagon over the whole window, with the frame's 26-px corner cut, dims
      // everything behind the dialog.
      p.fill_octagon(w, 26, {0, 0, 0, 150});
      panel_frame(p, rect);
      dialog_title(env, log ? "Detalles del registro" : "¿Reparar el cliente?");
      if (log) {
        const Vec2 at{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
        const Rect area{at.x, at.y, content.right, content.bottom - 56};
        inset_panel(p, area, 8);
        ImFont* mono = env.fonts.get(FontFamily::monospace, 12);
        const std::array<const char*, 3> lines = {
            "Cobalt Reach ZU patcher v"
            "0.1.1",
            "Verificando el cliente con el servidor…",
            "Error: no se pudo descargar el manifiesto (tiempo de espera agotado)"};
        float y = area.top + 10;
        for (const char* line : lines) {
          // Lines starting with "Error" are shown in the problem colour.
          const bool error = std::string_view(line).starts_with("Error");
          p.text(mono, {area.left + 10, y}, error ? Rgba{255, 150, 130, 255} : theme::parchment, line);
          // Each line sits one font height plus 4 px below the one before it.
          y += mono->FontSize + 4;
        }
        ImGui::Dummy({area.width(), area.height()});
      } else {
        ImFont* body = env.fonts.get(FontFamily::proportional, 14);
        const char* text =
            "Se verificarán todos los archivos del cliente y se volverán a descargar los dañados o faltantes. "
            "Puede tardar varios minutos.";
        const Vec2 at{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
        p.end_premultiplied();
        // The text wraps at the content width, and its measured height reserves the space below
        // it.
        p.list()->AddText(body, body->FontSize, {at.x, at.y}, pack(theme::cream), text, nullptr, content.width());
        const ImVec2 used = body->CalcTextSizeA(body->FontSize, FLT_MAX, content.width(), text);
        ImGui::Dummy({content.width(), used.y + 8});
      }
      const float button = 120;
      // Two 120-px buttons, 10 px apart, sit flush with the content's bottom right.
      ImGui::SetCursorScreenPos({content.right - 2 * button - 10, content.bottom - 36});
      ornate_button(env, log ? "Copiar" : "Cancelar", true, {button, 36}, ButtonStyle::secondary);
      ImGui::SameLine();
      // Only the right-hand button acts, returning to the ready screen; the left one does nothing.
      if (ornate_button(env, log ? "Cerrar" : "Reparar", true, {button, 36}, ButtonStyle::secondary).clicked) {
        screen_ = ShowcaseScreen::ready;
      }
      p.end_premultiplied();
      ImGui::PopStyleVar();
    }
    end_region(open);
  }

  BuildConfig config_;
  app::LauncherSettings settings_;
  bool screenshot_;
  ShowcaseScreen screen_;
  Rect settings_button_;
  bool dragging_ = false;
};

}  // namespace

// Maps a screenshot state name to a screen: both "error" and "missing" give the problem screen,
// and any unknown name gives ready.
ShowcaseScreen showcase_screen_for(std::string_view state) {
  if (state == "checking") return ShowcaseScreen::checking;
  if (state == "patching") return ShowcaseScreen::working;
  if (state == "error" || state == "missing") return ShowcaseScreen::problem;
  if (state == "details") return ShowcaseScreen::log_dialog;
  if (state == "repair") return ShowcaseScreen::repair_dialog;
  if (state == "settings") return ShowcaseScreen::settings;
  return ShowcaseScreen::ready;
}

app::AppFactory showcase_factory() {
  // The factory ignores the frame context and never fails.
  return [](const app::Launch& launch, FrameContext& /*context*/) -> Result<std::unique_ptr<WindowApp>> {
    return std::unique_ptr<WindowApp>(std::make_unique<ShowcaseApp>(launch));
  };
}

}  // namespace zu::ui
