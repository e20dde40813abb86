// A widget's animated 0…1 value of a boolean (hovered, selected), kept in the
// toolkit's per-window storage under the widget's id and moved linearly
// towards its target over `seconds`. A widget seen for the first time starts
// at its target. While the value moves the next frame is requested at once.
#pragma once

#include <imgui.h>

#include "widgets/ui_env.h"

namespace zu::ui {

float animate_bool(ImGuiID id, bool value, float seconds, RepaintScheduler& repaint);

// One step of the animation, as a pure rule: from `current` towards 0 or 1 by
// dt / seconds.
float step_towards(float current, bool value, float dt, float seconds);

}  // namespace zu::ui
