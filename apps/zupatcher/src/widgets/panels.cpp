/*
 * Paints two framed panels with a Painter: the main frame is layered from drop shadow and body
 * gradient through a glass sheen, a double gold border and corner ornaments to a crest on the top
 * edge, and the inset panel is a gradient body with a faint bottom highlight and a border. Each
 * ends by returning the draw list to default blending.
 */
#include "widgets/emblems.h"
#include "widgets/theme.h"
#include "widgets/widgets.h"

namespace zu::ui {
void panel_frame(Painter& p, const Rect& rect) {
  constexpr float cut = 14.0F;
  drop_shadow(p, rect, cut);
  p.fill_octagon_gradient(
      rect, cut, {from_straight(20, 30, 56, 228), from_straight(12, 18, 34, 232), from_straight(7, 9, 18, 238)});

  // The sheen covers the top 35 % of the panel, inset 1 px; e.g. a 200-high panel puts
  // glass_bottom 70 px down and the sheen is 68 px high.
  const float glass_bottom = rect.top + 0.35F * rect.height();
  const Rect glass{rect.left + 1, rect.top + 1, rect.right - 1, glass_bottom - 1};
  // The reference band runs from the panel top to glass_bottom, so the gradient reaches
  // transparent at the sheen's lower edge.
  p.fill_gradient(chamfered_rect(glass, 13.0F),
                  {from_straight(90, 130, 210, 34), from_straight(90, 130, 210, 10), transparent}, rect.top,
                  glass_bottom - rect.top);

  p.stroke_octagon(rect, cut, 1.4F, theme::gold_mid);
  p.stroke_octagon(rect.shrink(4.5F), 11.0F, 0.7F, {128, 100, 38, 204});

  // Ornament anchors sit 9 px in from each corner.
  constexpr float in = 9.0F;
  draw_corner_ornament(p, {rect.left + in, rect.top + in}, 1, 1, 22.0F);
  draw_corner_ornament(p, {rect.right - in, rect.top + in}, -1, 1, 22.0F);
  draw_corner_ornament(p, {rect.left + in, rect.bottom - in}, 1, -1, 22.0F);
  draw_corner_ornament(p, {rect.right - in, rect.bottom - in}, -1, -1, 22.0F);

  const float cx = rect.center().x;
  const float top = rect.top;
  // Gold rules run 22 to 70 px either side of centre along the top edge, leaving the middle for
  // the crown emblem, with a gem 6 px past each outer end.
  p.line({cx - 70, top}, {cx - 22, top}, 2.4F, theme::gold);
  p.line({cx + 22, top}, {cx + 70, top}, 2.4F, theme::gold);
  draw_gem(p, {cx - 76, top}, 2.4F, 3.0F, {theme::gold_mid});
  draw_gem(p, {cx + 76, top}, 2.4F, 3.0F, {theme::gold_mid});
  draw_crown_emblem(p, cx, top);
  p.end_premultiplied();
}

void inset_panel(Painter& p, const Rect& rect, float cut) {
  p.fill_octagon_gradient(
      rect, cut, {from_straight(2, 4, 10, 230), from_straight(8, 12, 24, 215), from_straight(14, 22, 40, 205)});
  p.line({rect.left + cut, rect.bottom - 1}, {rect.right - cut, rect.bottom - 1}, 1.0F,
         from_straight(140, 170, 230, 50));
  p.stroke_octagon(rect, cut, 1.0F, {144, 113, 43, 230});
  p.end_premultiplied();
}

}  // namespace zu::ui
