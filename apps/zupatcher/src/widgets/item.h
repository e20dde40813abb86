// Placing a painted control as an item of the toolkit's current window.
#pragma once

#include <imgui.h>

#include <string_view>

#include "widgets/geometry.h"
#include "widgets/ui_env.h"

namespace zu::ui {

struct ItemState {
  ImGuiID id = 0;
  Rect rect;
  bool visible = false;  // false: clipped away, nothing to paint
  bool hovered = false;
  bool held = false;
  bool clicked = false;
};

// Reserves `size` at the cursor and senses the pointer on it; a disabled item
// reports hovering (for its tooltip) but is never held or clicked. While
// enabled and hovered the pointer becomes a hand.
ItemState place_item(std::string_view id, Vec2 size, bool enabled);

ImDrawList* window_draw_list();

}  // namespace zu::ui
