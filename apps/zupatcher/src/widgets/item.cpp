/*
 * Registers a painted control as an item of the current toolkit window: it reserves layout space
 * at the cursor, then reads the pointer through the toolkit's button or hover logic.
 */
#include "widgets/item.h"

#include <imgui_internal.h>

namespace zu::ui {

ItemState place_item(std::string_view id_text, Vec2 size, bool enabled) {
  ItemState state;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  state.id = window->GetID(id_text.data(), id_text.data() + id_text.size());
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + size.x, pos.y + size.y});
  state.rect = {bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
  ImGui::ItemSize(bb);
  // A clipped item still advances the layout, but returns with visible, hovered, held and clicked
  // all false.
  if (!ImGui::ItemAdd(bb, state.id)) return state;
  state.visible = true;
  if (enabled) {
    state.clicked = ImGui::ButtonBehavior(bb, state.id, &state.hovered, &state.held);
    if (state.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  } else {
    state.hovered = ImGui::ItemHoverable(bb, state.id);
  }
  return state;
}

ImDrawList* window_draw_list() { return ImGui::GetWindowDrawList(); }

}  // namespace zu::ui
