/*
 * Paints two heading widgets in the launcher's gold: a section heading centred across the
 * available width, with rules and a dot on each side, and a plain dialog title. Each one reserves
 * its space through place_item first, and paints only when that item is visible.
 */
#include <cmath>

#include "widgets/fonts.h"
#include "widgets/heading_rules.h"
#include "widgets/item.h"
#include "widgets/theme.h"
#include "widgets/widgets.h"

namespace zu::ui {

void section_heading(const UiEnv& env, std::string_view text) {
  ImFont* font = env.fonts.get(FontFamily::cinzel, 14);
  const float width = ImGui::GetContentRegionAvail().x;
  const ItemState item = place_item(text, {width, 18}, false);
  if (!item.visible) return;
  Painter p(window_draw_list());
  const Vec2 size = Painter::text_size(font, text);
  // Centred in the 18 px row and rounded to whole pixels, so the glyphs are not blurred between
  // pixels.
  const Vec2 pos{std::round(item.rect.center().x - size.x * 0.5F), std::round(item.rect.center().y - size.y * 0.5F)};
  p.text(font, pos + Vec2{0, 1}, {0, 0, 0, 180}, text);
  p.text(font, pos, theme::gold, text);
  for (const auto& side : heading_sides(item.rect, size.x)) {
    for (const auto& line : side.lines) p.line(line.from, line.to, 0.8F, {112, 88, 34, 179});
    p.fill_circle(side.dot, 2.0F, theme::gold_dark);
  }
  p.end_premultiplied();
}

void dialog_title(const UiEnv& env, std::string_view text) {
  ImGui::Dummy({0, 6});
  ImFont* font = env.fonts.get(FontFamily::cinzel, 17);
  const Vec2 size = Painter::text_size(font, text);
  const ItemState item = place_item(text, size, false);
  if (!item.visible) return;
  Painter p(window_draw_list());
  p.text(font, item.rect.min(), theme::gold, text);
}

}  // namespace zu::ui
