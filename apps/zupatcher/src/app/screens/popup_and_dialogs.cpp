/*
 * Draws the settings popup under the Settings button and the modal dialog, which shows either the
 * log or the repair prompt. The popup edits the language and particle settings in AppState
 * directly, and saves them after a click unless in screenshot mode. It closes on a completed click
 * outside both the popup and the button, or on Escape. Its two lower buttons start the graphics
 * tool or open the game folder, and their failures go to the log. The dialog dims the whole window
 * and picks one of two bodies, each ending in a left and a right button noted as dialog.left and
 * dialog.right.
 */
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <string>
#include <system_error>

#include "app/screens/launcher_screens.h"
#include "widgets/theme.h"
#include "zu/platform/process.h"

namespace zu::ui::screens {

void LauncherScreens::settings_popup(const UiEnv& env, const Rect& window) {
  AppState& s = *state_;
  // The popup's rect is derived from settings_button_, which the closing check below also uses.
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
    // A 16 px margin on each side gives width; two buttons with 8 px between them share the row,
    // so a width of 268 gives each 130.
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
    // Any click on a choice counts as a change, even on the choice already selected, so that click
    // still causes a save.
    const auto choice = [&](const char* name, std::string_view text, bool selected) {
      const Response r = choice_button(env, text, selected, half);
      note_button(name, r, popup);
      changed = changed || r.clicked;
      return r.clicked;
    };
    // Each pair shows its current value as selected, and a click writes the new value straight
    // into settings.
    if (choice("popup.spanish", app::spanish_name, s.settings.lang == app::Language::es))
      s.settings.lang = app::Language::es;
    ImGui::SameLine();
    if (choice("popup.english", app::english_name, s.settings.lang == app::Language::en))
      s.settings.lang = app::Language::en;
    label(FontFamily::proportional, 12.5F, theme::parchment, t(TextKey::particles_label));
    if (choice("popup.particles_on", t(TextKey::on_label), s.settings.particles)) s.settings.particles = true;
    ImGui::SameLine();
    if (choice("popup.particles_off", t(TextKey::off_label), !s.settings.particles)) s.settings.particles = false;
    ImGui::SetCursorScreenPos({cursor().x, cursor().y + 4});
    const Response graphics = ornate_button(env, t(TextKey::graphics_label), true, {width, 36}, ButtonStyle::secondary);
    // The graphics and folder buttons don't set changed, so they never cause a save.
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
  // True if any mouse button was released this frame.
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) clicked = clicked || ImGui::IsMouseReleased(b);
  const Vec2 mouse{io.MousePos.x, io.MousePos.y};
  // A release without a valid mouse position doesn't close the popup. Clicks on the Settings
  // button are left out here so that its own toggle is not undone.
  if (clicked && ImGui::IsMousePosValid() && !popup.contains(mouse) && !settings_button_.contains(mouse)) {
    s.settings_open = false;
  } else if (!escape_used_ && key_pressed(ImGuiKey_Escape)) {
    s.settings_open = false;
  }
  // The save runs after the closing rules, once per frame at most, and never in screenshot mode.
  if (changed && !screenshot_) app::save_settings(s.settings, s.config.data_dir);
}

void LauncherScreens::start_graphics_tool() {
  const AppState& s = *state_;
  // The tool is looked for directly in the game folder. With the error_code overload, a filesystem
  // error counts as not found instead of throwing.
  const std::filesystem::path tool = s.config.game_dir / "gfxsetup.exe";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(tool, ec)) {
    log("No se encontró gfxsetup.exe en la carpeta del juego.");
    return;
  }
  // The process starts with the game folder as its working directory, and any error it returns is
  // logged with its message.
  if (const std::error_code failed = platform::start_process(tool, {}, s.config.game_dir))
    log(fmt::format("No se pudo abrir la configuración gráfica: {}", failed.message()));
}

void LauncherScreens::open_game_folder() {
  if (const std::error_code failed = platform::open_folder(state_->config.game_dir))
    log(fmt::format("No se pudo abrir la carpeta del juego: {}", failed.message()));
}

void LauncherScreens::dialog(const UiEnv& env, const Rect& window) {
  AppState& s = *state_;
  const bool log_dialog = s.modal == ModalKind::log_details;
  // The rect depends on the modal kind, so the log dialog and the repair prompt can differ in
  // size.
  const Rect rect = app::dialog_rect(window, s.modal);
  const app::DialogLayout layout = app::dialog_layout(rect);
  note("dialog", rect, window);
  // The dialog's region covers the whole window so clicks outside it reach nothing.
  const bool open = begin_region("##dialog", window, true);
  if (open) {
    Painter p(ImGui::GetWindowDrawList());
    // Covers the whole window with translucent black (alpha 150) behind the panel.
    p.fill_octagon(window, 26, {0, 0, 0, 150});
    panel_frame(p, rect);
    p.end_premultiplied();
    ImGui::SetCursorScreenPos({layout.content.left, layout.content.top});
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {12, 10});
    // Any modal other than log_details gets the repair prompt's title and body.
    dialog_title(env, t(log_dialog ? TextKey::log_title : TextKey::repair_prompt_title));
    if (log_dialog) {
      log_dialog_body(p, env, layout);
    } else {
      repair_prompt_body(p, env, layout);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    p.end_premultiplied();
  }
  end_region(open);
}

void LauncherScreens::log_dialog_body(Painter& p, const UiEnv& env, const app::DialogLayout& layout) {
  AppState& s = *state_;
  const Rect& content = layout.content;
  const float half = layout.button_width;
  const Vec2 at = cursor();
  // The log area runs from the cursor to the content's right edge and stops 56 px above its
  // bottom. That leaves room for the 36 px buttons set at bottom − 36, with a 20 px gap.
  const Rect area{at.x, at.y, content.right, content.bottom - 56};
  inset_panel(p, area, 8);
  p.end_premultiplied();
  // A 10 px inset on each side, so the child below is the area less 20 in each direction.
  ImGui::SetCursorScreenPos({area.left + 10, area.top + 10});
  ImFont* mono = env.fonts.get(FontFamily::monospace, 12);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
  note("log_area", area, content);
  // Lines wider than the area scroll sideways rather than being lost.
  ImGui::BeginChild("##log", {area.width() - 20, area.height() - 20}, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(mono);
  // Only the lines in view are laid out, so a log of any length costs the
  // same per frame.
  ImGuiListClipper clipper;
  // The clipper takes an int, so the count is capped at INT_MAX and any lines past that are not
  // shown.
  clipper.Begin(static_cast<int>(std::min<std::size_t>(s.log_lines.size(), INT_MAX)));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const app::LogLine& entry = s.log_lines[static_cast<std::size_t>(i)];
      const std::string& line = entry.text;
      // Error lines get a reddish tint; the others use the parchment colour.
      const Rgba color = entry.error ? Rgba{255, 150, 130, 255} : theme::parchment;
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
  if (copy.clicked) {
    // Copies every line, not only the visible ones, joined by line feeds with none at the end; the
    // error flag is dropped.
    std::string text;
    for (std::size_t i = 0; i < s.log_lines.size(); ++i) {
      if (i > 0) text += '\n';
      text += s.log_lines[i].text;
    }
    ImGui::SetClipboardText(text.c_str());
  }
  ImGui::SameLine();
  const Response close = ornate_button(env, t(TextKey::close_label), true, {half, 36}, ButtonStyle::danger);
  note_button("dialog.right", close, content);
  // Close only clears the modal; the log lines stay in state.
  if (close.clicked) s.modal = ModalKind::none;
}

void LauncherScreens::repair_prompt_body(Painter& p, const UiEnv& env, const app::DialogLayout& layout) {
  AppState& s = *state_;
  const Rect& content = layout.content;
  const float half = layout.button_width;
  ImFont* body = env.fonts.get(FontFamily::proportional, 14);
  const std::string text = t(TextKey::repair_prompt_body);
  const Vec2 at = cursor();
  wrapped_text(p, body, at, theme::cream, text, content.width());
  const Vec2 body_size = wrapped_size(body, text, content.width());
  note("dialog.body", Rect::from_min_size(at, body_size), content);
  // Moves the layout past the body that the painter drew, then leaves an 8 px gap before the
  // buttons.
  ImGui::Dummy({content.width(), body_size.y});
  ImGui::Dummy({0, 8});
  const Response cancel = ornate_button(env, t(TextKey::cancel_label), true, {half, 36}, ButtonStyle::danger);
  note_button("dialog.left", cancel, content);
  if (cancel.clicked) s.modal = ModalKind::none;
  ImGui::SameLine();
  const Response confirm = ornate_button(env, t(TextKey::repair_label), true, {half, 36}, ButtonStyle::secondary);
  note_button("dialog.right", confirm, content);
  // Confirm calls start_repair; this body does not clear the modal itself.
  if (confirm.clicked) s.start_repair();
}

}  // namespace zu::ui::screens
