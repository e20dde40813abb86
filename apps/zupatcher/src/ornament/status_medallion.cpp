/*
 * Draws the round state medallion as stacked circles tinted by the category's accent, then a glyph
 * chosen by category on top. The glyph is a tick, a turning arc with a dot, an exclamation bar and
 * dot, or a two-bar hourglass outline. Layers are painted back to front, so each later one covers
 * the middle of the earlier ones.
 */
#include "ornament/ornaments.h"
#include "widgets/theme.h"

namespace zu::ui {
namespace {

// Glyph points are offsets from the centre c; only the working arc depends on env.time.
void glyph(Painter& painter, Vec2 c, StatusCategory category, Rgba accent, const UiEnv& env) {
  const auto at = [c](float x, float y) { return c + Vec2{x, y}; };
  switch (category) {
    case StatusCategory::ready: {
      const std::array<Vec2, 3> tick = {at(-9.24F, 0), at(-2.2F, 7.04F), at(9.9F, -7.48F)};
      painter.stroke_polyline(tick, false, 2.6F, accent);
      break;
    }
    case StatusCategory::working: {
      const auto arc = medallion_arc(c, env.time);
      painter.stroke_polyline(arc, false, 2.6F, accent);
      // The dot marks the arc's last point, its leading end.
      painter.fill_circle(arc.back(), 2.6F, accent);
      // Repainted every 16 ms while animating so the arc turns smoothly.
      if (env.animate) env.repaint.repaint_after(std::chrono::milliseconds(16));
      break;
    }
    case StatusCategory::problem:
      painter.line(at(0, -9.24F), at(0, 2.64F), 2.6F, accent);
      painter.fill_circle(at(0, 7.92F), 1.9F, accent);
      break;
    case StatusCategory::checking:
      painter.line(at(-7.04F, -9.24F), at(7.04F, -9.24F), 2.6F, accent);
      painter.line(at(-7.04F, 9.24F), at(7.04F, 9.24F), 2.6F, accent);
      painter.line(at(-7.04F, -9.24F), at(7.04F, 9.24F), 1.6F, accent);
      painter.line(at(-7.04F, 9.24F), at(7.04F, -9.24F), 1.6F, accent);
      // The checking glyph also asks for a repaint every 16 ms while animating.
      if (env.animate) env.repaint.repaint_after(std::chrono::milliseconds(16));
      break;
  }
}

}  // namespace

void draw_status_medallion(Painter& painter, Vec2 center, StatusCategory category, const UiEnv& env) {
  const Rgba accent = medallion_accent(category);
  // The halo disc is 27 px; the 22-px disc painted next covers all but its outer 5-px ring.
  painter.fill_circle(center, 27.0F, medallion_halo(accent));
  painter.fill_circle(center, 22.0F, straight_to_premultiplied({10, 14, 26, 245}));
  painter.stroke_circle(center, 22.0F, 1.6F, theme::gold_mid);
  // The inner accent ring sits 3.5 px inside the gold rim.
  painter.stroke_circle(center, 18.5F, 0.8F, medallion_inner_ring(accent));
  glyph(painter, center, category, accent, env);
}

}  // namespace zu::ui
