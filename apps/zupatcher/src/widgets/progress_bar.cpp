/*
 * Draws the progress bar as a disabled toolkit item: the track, a fill shaded by the progress
 * rules, an optional moving shimmer, a white gem at the fill's leading edge and a border.
 */
#include "widgets/emblems.h"
#include "widgets/item.h"
#include "widgets/progress_rules.h"
#include "widgets/widgets.h"

namespace zu::ui {

void progress_bar(const UiEnv& env, float width, float fraction, bool shimmer) {
  // Disabled, so the bar senses hovering but never takes clicks.
  const ItemState item = place_item("##progress", {width, progress_bar_height}, false);
  if (!item.visible) return;
  Painter p(window_draw_list());
  const Rect& track = item.rect;
  p.fill_octagon_gradient(track, 7.0F, progress_track_gradient());

  if (const auto fill = progress_fill(track, fraction)) {
    p.fill_octagon_shaded(fill->fill, fill->cut, [&](Vec2 v) { return progress_fill_color(*fill, v); });
    if (shimmer) {
      if (const auto band = shimmer_band(*fill, env.time)) {
        p.fill_octagon_shaded(band->rect, 2.0F, [&](Vec2 v) { return shimmer_color(*band, v.x); });
      }
    }
    draw_gem(p, {fill->fill.right, track.center().y}, 4.0F, 5.0F, {{255, 255, 255, 255}});
  }
  // The shimmer moves with env.time, so while animating the next frame is requested 16 ms out,
  // even when no fill is drawn.
  if (shimmer && env.animate) env.repaint.repaint_after(std::chrono::milliseconds(16));
  p.stroke_octagon(track, 7.0F, 1.0F, {182, 151, 67, 230});
  p.end_premultiplied();
}

}  // namespace zu::ui
