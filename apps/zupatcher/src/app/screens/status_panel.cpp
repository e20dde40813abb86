/*
 * Draws the status side of the window: a header, a progress row and the action buttons, each
 * placed in rects from app::status_panel_layout. The header shows a medallion, the status title
 * and detail, a server badge and, after a failure or a cancel, a link to the log dialog. The
 * buttons read the phase and write back to AppState: they start a check or a cancel, open the
 * repair prompt, close the window, or play.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "app/link_policy.h"
#include "app/screens/launcher_screens.h"
#include "ornament/ornaments.h"
#include "texts/compose.h"
#include "widgets/theme.h"

namespace zu::ui::screens {

void LauncherScreens::status_panel(FrameContext& ctx, const UiEnv& env, const Rect& panel) {
  const app::StatusPanelLayout layout = app::status_panel_layout(panel);
  const bool open = begin_region("##status", layout.content);
  if (open) {
    Painter p(ImGui::GetWindowDrawList());
    status_header(p, env, layout.header);
    progress_row(p, env, layout.progress);
    action_area(ctx, env, layout.actions);
    p.end_premultiplied();
  }
  end_region(open);
}

// The server status badge's kind and text, or none when no probe runs.
std::optional<std::pair<BadgeKind, std::string>> LauncherScreens::badge() const {
  const AppState& s = *state_;
  // With no status source, a default-constructed snapshot is used, and its code picks the case
  // below.
  const app::StatusSnapshot status = s.server_status ? s.server_status->get() : app::StatusSnapshot{};
  switch (status.code) {
    case app::StatusCode::disabled: return std::nullopt;
    case app::StatusCode::online_with_players:
      return std::pair{BadgeKind::online, app::badge_with_players(lang_, status.players)};
    case app::StatusCode::checking: return std::pair{BadgeKind::checking, t(TextKey::badge_checking)};
    case app::StatusCode::offline: return std::pair{BadgeKind::offline, t(TextKey::badge_offline)};
    // Plain online breaks out of the switch to the generic online badge returned below.
    case app::StatusCode::online: break;
  }
  return std::pair{BadgeKind::online, t(TextKey::badge_online)};
}

void LauncherScreens::status_header(Painter& p, const UiEnv& env, const Rect& header) {
  AppState& s = *state_;
  const app::StatusTone tone = app::status_tone(s.phase);
  draw_status_medallion(p, {header.left + 36, header.center().y}, category_of(tone), env);

  // The badge keeps 104 px (and 12 from the edge) clear on the right; a
  // wider badge (a long player count) narrows the text column with it.
  const auto status_badge_text = badge();
  // With no badge, the width counts as 104, so the text column keeps the same room.
  const float badge_width = status_badge_text ? status_badge_width(env.fonts, status_badge_text->second) : 104.0F;
  const float text_left = header.left + 72;
  // For a header spanning 0 to 600 with a 104 px badge, text_left is 72 and wrap is 600 − 12 − 104
  // − 72 − 8 = 404; wrap never falls below 40.
  const float wrap = std::max(header.right - 12 - std::max(badge_width, 104.0F) - text_left - 8, 40.0F);
  const app::StatusTexts texts = app::status_texts(s);
  const HeaderText text = fit_header_text(env.fonts, texts.title, texts.detail, wrap, header.height());
  // Centres the whole text block vertically in the header, rounded to whole pixels.
  float y = std::round(header.center().y - text.height * 0.5F);
  note("header_text", Rect::from_min_size({text_left, y}, {text.width, text.height}),
       {text_left, header.top, text_left + wrap, header.bottom}, joined_lines(text));
  for (const std::string& line : text.title) {
    shadowed_text(p, text.title_font, {text_left, y}, 1.2F, title_color(tone), line);
    // Lines step by the font size, which is the same height fit_header_text is given to fit.
    y += text.title_font->FontSize;
  }
  y += header_text_gap;
  for (const std::string& line : text.detail) {
    p.text(text.detail_font, {text_left, y}, theme::parchment, line);
    y += text.detail_font->FontSize;
  }

  // In a failed or cancelled phase, the badge moves up to 10 px below the top, leaving the lower
  // right for the details link.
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

void LauncherScreens::progress_row(Painter& p, const UiEnv& env, const Rect& row) {
  const app::ProgressRow progress = app::progress_row(*state_);
  // The bar leaves 52 px on the right, and the progress text starts 10 px past the bar's end.
  const float bar_width = row.width() - 52;
  ImGui::SetCursorScreenPos({row.left, row.top + 2});
  progress_bar(env, bar_width, static_cast<float>(progress.fraction), progress.shimmer);
  ImFont* font = env.fonts.get(FontFamily::proportional, 13);
  const Vec2 size = Painter::text_size(font, progress.text);
  p.text(font, {row.left + bar_width + 10, std::round(row.center().y - size.y * 0.5F)}, theme::gold, progress.text);
}

void LauncherScreens::action_area(FrameContext& ctx, const UiEnv& env, const Rect& area) {
  AppState& s = *state_;
  const auto [play_width, column] = app::action_columns(area);
  const bool ready = s.phase.kind == PhaseKind::ready;
  // An empty trimmed url disables the register button. Its tooltip still shows on hover and
  // explains why.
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
  // Label, enabled state, tip and action come from the phase and the cancel_requested flag; only
  // the check and cancel actions are handled here.
  const app::SecondButton second = app::second_button(s.phase, s.cancel_requested->load());
  const Response action = ornate_button(env, t(second.label), second.enabled, {column, 36}, ButtonStyle::secondary);
  if (action.hovered && second.enabled && second.tip) ImGui::SetTooltip("%s", t(*second.tip).c_str());
  if (action.clicked) {
    if (second.action == app::SecondAction::check) s.start_check();
    if (second.action == app::SecondAction::cancel) s.cancel();
  }
  note_button("second_button", action, area);

  // The second row starts 44 px down: one 36 px button plus the 8 px spacing.
  ImGui::SetCursorScreenPos({area.left, area.top + 44});
  // Repair is blocked while a task is busy, and a click only opens the repair prompt.
  const bool repair_enabled = !s.phase.busy();
  const Response repair =
      ornate_button(env, t(TextKey::repair_label), repair_enabled, {column, 36}, ButtonStyle::secondary);
  if (repair.hovered && repair_enabled) ImGui::SetTooltip("%s", t(TextKey::repair_tip).c_str());
  if (repair.clicked) s.modal = ModalKind::repair_prompt;
  note_button("repair_button", repair, area);
  ImGui::SameLine();
  const Response exit = ornate_button(env, t(TextKey::exit_label), true, {column, 36}, ButtonStyle::danger);
  // Exit closes the window only if may_close allows it.
  if (exit.clicked && may_close()) ctx.request_close();
  note_button("exit_button", exit, area);
  ImGui::PopStyleVar();

  // The play button is right-aligned and 80 px tall, which spans both rows (36 + 8 + 36).
  ImGui::SetCursorScreenPos({area.right - play_width, area.top});
  const Response play_button =
      ornate_button(env, t(TextKey::play_label), ready, {play_width, 80}, ButtonStyle::primary);
  if (play_button.hovered && ready) ImGui::SetTooltip("%s", t(TextKey::play_tip).c_str());
  note_button("play_button", play_button, area);
  if (play_button.clicked && ready) play();
}

}  // namespace zu::ui::screens
