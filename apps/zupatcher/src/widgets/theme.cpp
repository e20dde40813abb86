#include "widgets/theme.h"

#include <utility>

namespace zu::ui::theme {
namespace {

// The toolkit's colours are straight; the theme's are premultiplied.
ImVec4 to_vec(Rgba premultiplied) {
  const Rgba c = premultiplied_to_straight(premultiplied);
  return {static_cast<float>(c.r) / 255.0F, static_cast<float>(c.g) / 255.0F, static_cast<float>(c.b) / 255.0F,
          static_cast<float>(c.a) / 255.0F};
}

// Widget states as the theme names them, mapped onto the toolkit's slots.
constexpr std::pair<ImGuiCol, Rgba> colors[] = {
    // non-interactive widgets
    {ImGuiCol_Text, parchment},
    {ImGuiCol_TextDisabled, {125, 125, 125, 255}},
    {ImGuiCol_Separator, {60, 60, 60, 255}},
    {ImGuiCol_TableBorderLight, {60, 60, 60, 255}},
    {ImGuiCol_TableRowBgAlt, faint_background},
    // inactive widgets
    {ImGuiCol_Button, {23, 52, 95, 130}},
    {ImGuiCol_FrameBg, {23, 52, 95, 130}},
    {ImGuiCol_CheckMark, cream},
    {ImGuiCol_SliderGrab, gold_dark},
    {ImGuiCol_ScrollbarGrab, {60, 60, 60, 255}},
    // hovered widgets
    {ImGuiCol_ButtonHovered, {35, 50, 78, 165}},
    {ImGuiCol_FrameBgHovered, {35, 50, 78, 165}},
    {ImGuiCol_HeaderHovered, {35, 50, 78, 165}},
    {ImGuiCol_SeparatorHovered, gold_mid},
    {ImGuiCol_ScrollbarGrabHovered, gold_dark},
    // active widgets
    {ImGuiCol_ButtonActive, {23, 52, 95, 255}},
    {ImGuiCol_FrameBgActive, {23, 52, 95, 255}},
    {ImGuiCol_HeaderActive, {23, 52, 95, 255}},
    {ImGuiCol_SeparatorActive, gold},
    {ImGuiCol_SliderGrabActive, gold},
    {ImGuiCol_ScrollbarGrabActive, gold_mid},
    // open widgets and selection
    {ImGuiCol_Header, {23, 52, 95, 90}},
    {ImGuiCol_TextSelectedBg, {23, 52, 95, 90}},
    {ImGuiCol_NavHighlight, gold_mid},
    // backgrounds
    {ImGuiCol_WindowBg, transparent},  // the picture shows through
    {ImGuiCol_ChildBg, transparent},
    {ImGuiCol_PopupBg, {8, 8, 10, 158}},
    // The toolkit has one border colour for windows and frames; its stock
    // widgets here are only tooltips and popups, so it takes the windows' stroke.
    {ImGuiCol_Border, {60, 60, 60, 255}},
    {ImGuiCol_ScrollbarBg, transparent},
    {ImGuiCol_TitleBg, extreme_background},
    {ImGuiCol_TitleBgActive, extreme_background},
    {ImGuiCol_MenuBarBg, {27, 27, 27, 255}},
    {ImGuiCol_ModalWindowDimBg, {0, 0, 0, 150}},
    {ImGuiCol_BorderShadow, transparent},
};

}  // namespace

void apply(ImGuiStyle& style) {
  ImGui::StyleColorsDark(&style);
  for (const auto& [slot, color] : colors) style.Colors[slot] = to_vec(color);

  style.WindowRounding = 6.0F;  // floating windows
  style.PopupRounding = 6.0F;   // tooltips and menus
  style.ChildRounding = 0.0F;
  style.FrameRounding = 8.0F;  // interactive widgets
  style.GrabRounding = 8.0F;
  style.ScrollbarRounding = 8.0F;
  style.TabRounding = 2.0F;
  style.WindowBorderSize = 1.0F;
  style.PopupBorderSize = 1.0F;
  style.FrameBorderSize = 0.0F;
  style.WindowPadding = {0, 0};
  style.AntiAliasedLinesUseTex = false;
}

}  // namespace zu::ui::theme
