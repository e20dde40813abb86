/*
 * Holds the drawing helpers the launcher screens share. Regions are borderless, unpadded toolkit
 * windows, and begin_region opens a clip rectangle that end_region closes. Text helpers either
 * draw through the Painter or write straight to its draw list after ending its premultiplied
 * batch. The tone helpers map a StatusTone to a badge category and a title colour, with problem as
 * the fallback.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/screens/launcher_screens.h"
#include "widgets/theme.h"

namespace zu::ui::screens {

constexpr ImGuiWindowFlags region_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

bool begin_region(const char* name, const Rect& rect, bool front, bool scroll) {
  ImGui::SetNextWindowPos({rect.left, rect.top});
  // At least 1 px each way, so a collapsing window never makes a zero-size toolkit window.
  ImGui::SetNextWindowSize({std::max(rect.width(), 1.0F), std::max(rect.height(), 1.0F)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGuiWindowFlags flags = region_flags | (front ? 0 : ImGuiWindowFlags_NoBringToFrontOnFocus);
  if (!scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  const bool open = ImGui::Begin(name, nullptr, flags);
  // The two style values were only needed by Begin and are popped at once, so they leave nothing
  // set for the region's content.
  ImGui::PopStyleVar(2);
  // Popups and dialogs are raised every frame; other regions keep the order in which they were
  // first created.
  if (open && front) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  // Glows and shadows reach past a region's edges: paint anywhere.
  if (open) ImGui::PushClipRect({-10000, -10000}, {10000, 10000}, false);
  return open;
}

// Call after every begin_region, open or not: End is always needed, while the clip rectangle was
// pushed only for an open region.
void end_region(bool open) {
  if (open) ImGui::PopClipRect();
  ImGui::End();
}

Vec2 cursor() { return {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y}; }

void shadowed_text(Painter& p, ImFont* font, Vec2 pos, float drop, Rgba color, std::string_view text) {
  p.text(font, pos + Vec2{0, drop}, {0, 0, 0, 200}, text);
  p.text(font, pos, color, text);
}

Vec2 wrapped_size(ImFont* font, std::string_view text, float wrap) {
  const ImVec2 s = font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

void wrapped_text(Painter& p, ImFont* font, Vec2 pos, Rgba color, std::string_view text, float wrap) {
  if (text.empty()) return;
  // Ends the painter's premultiplied batch before writing to its draw list directly, and converts
  // the colour to straight alpha.
  p.end_premultiplied();
  p.list()->AddText(font, font->FontSize, {pos.x, pos.y}, pack(premultiplied_to_straight(color)), text.data(),
                    text.data() + text.size(), wrap);
}

// Title lines, then detail lines, joined by line feeds with no trailing one; an empty block gives
// an empty string.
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

StatusCategory category_of(app::StatusTone tone) {
  switch (tone) {
    case app::StatusTone::ready: return StatusCategory::ready;
    case app::StatusTone::working: return StatusCategory::working;
    case app::StatusTone::checking: return StatusCategory::checking;
    case app::StatusTone::problem: break;
  }
  return StatusCategory::problem;
}

Rgba title_color(app::StatusTone tone) {
  switch (tone) {
    case app::StatusTone::ready: return {140, 236, 168, 255};
    case app::StatusTone::working: return {170, 205, 255, 255};
    case app::StatusTone::checking: return theme::gold;
    case app::StatusTone::problem: break;
  }
  return {255, 150, 130, 255};
}

// Passing false means a held key reports a press only once, not on every repeat.
bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace zu::ui::screens
