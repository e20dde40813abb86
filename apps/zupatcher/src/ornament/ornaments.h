// The painted decorations: background picture, motes, window frame and the
// state medallion (the gems, flourishes and crown they share with the
// widgets are widgets/emblems.h). They only paint; none reacts to input.
#pragma once

#include <imgui.h>

#include "ornament/frame_rules.h"
#include "widgets/color.h"
#include "widgets/emblems.h"
#include "widgets/geometry.h"
#include "widgets/painter.h"
#include "widgets/ui_env.h"

namespace zu::ui {

// The picture stretched over the window's cut-corner shape, tinted darker at
// the top and towards the bottom.
void draw_background_mesh(Painter& painter, const Rect& window, ImTextureID background);

// The 38 golden motes; asks for the next frame in 33 ms while animating.
void draw_particle_field(Painter& painter, const Rect& window, const UiEnv& env);

// Three gold outlines, four corner flourishes and four gems.
void draw_window_frame(Painter& painter, const Rect& window);

// The round state medallion; its working and checking glyphs ask for the
// next frame in 16 ms while animating.
void draw_status_medallion(Painter& painter, Vec2 center, StatusCategory category, const UiEnv& env);

}  // namespace zu::ui
