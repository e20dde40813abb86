/*
 * Paints all mote_count motes, each recomputed from its number and env.time, as a wide faint halo
 * under a small bright core. While animating it asks for a repaint 33 ms later so the motes keep
 * rising.
 */
#include "ornament/ornaments.h"
#include "ornament/particle_rules.h"

namespace zu::ui {

void draw_particle_field(Painter& painter, const Rect& window, const UiEnv& env) {
  for (int n = 0; n < mote_count; ++n) {
    const Mote m = mote(n, window, env.time);
    painter.fill_circle(m.center, mote_halo_scale * m.radius, mote_halo_color(m.alpha));
    painter.fill_circle(m.center, m.radius, mote_core_color(m.alpha));
  }
  if (env.animate) env.repaint.repaint_after(std::chrono::milliseconds(33));
}

}  // namespace zu::ui
