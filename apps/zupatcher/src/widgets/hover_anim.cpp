#include "widgets/hover_anim.h"

#include <imgui_internal.h>

#include <algorithm>

namespace zu::ui {

float step_towards(float current, bool value, float dt, float seconds) {
  const float step = seconds > 0 ? dt / seconds : 1.0F;
  return value ? std::min(1.0F, current + step) : std::max(0.0F, current - step);
}

float animate_bool(ImGuiID id, bool value, float seconds, RepaintScheduler& repaint) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // A key of its own so the value never collides with the toolkit's use of
  // the same id (open states of tree nodes and the like).
  const ImGuiID key = ImHashStr("zu.anim", 0, id);
  float* current = storage->GetFloatRef(key, value ? 1.0F : 0.0F);
  *current = step_towards(*current, value, ImGui::GetIO().DeltaTime, seconds);
  if (*current > 0.0F && *current < 1.0F) repaint.repaint_after(std::chrono::milliseconds(0));
  return *current;
}

}  // namespace zu::ui
