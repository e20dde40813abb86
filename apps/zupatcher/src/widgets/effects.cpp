/*
 * Paints a glow or a drop shadow by filling each octagon layer from soft_glow_layers or
 * drop_shadow_layers in the order given, so later layers are drawn over earlier ones.
 */
#include "widgets/widgets.h"

namespace zu::ui {

void soft_glow(Painter& painter, const Rect& rect, float cut, GlowColor color, float size) {
  for (const auto& layer : soft_glow_layers(rect, cut, color, size))
    painter.fill_octagon(layer.rect, layer.cut, layer.fill);
}

void drop_shadow(Painter& painter, const Rect& rect, float cut) {
  for (const auto& layer : drop_shadow_layers(rect, cut)) painter.fill_octagon(layer.rect, layer.cut, layer.fill);
}

}  // namespace zu::ui
