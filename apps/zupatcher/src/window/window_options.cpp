/*
 * Rules for the window's first position and its inner size.
 */
#include "window/window_options.h"

namespace zu::ui {

std::optional<Vec2> initial_position(bool screenshot, const std::optional<std::array<float, 2>>& saved) {
  if (screenshot) return screenshot_position;
  if (saved) return Vec2{(*saved)[0], (*saved)[1]};
  return std::nullopt;
}

Vec2 initial_inner_size(std::array<std::uint32_t, 2> window_size, int picture_width, int picture_height) {
  // A zero in either number is enough to fall back to the picture's size.
  if (window_size[0] != 0 && window_size[1] != 0) {
    return {static_cast<float>(window_size[0]), static_cast<float>(window_size[1])};
  }
  const auto w = static_cast<float>(picture_width);
  const auto h = static_cast<float>(picture_height);
  if (w <= 1280.0F) return {w, h};
  // A 1920×1080 picture gives a scale of 0.667 and a 1280×720 window.
  const float scale = 1280.0F / w;
  return {1280.0F, h * scale};
}

}  // namespace zu::ui
