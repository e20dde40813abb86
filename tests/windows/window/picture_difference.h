// How far apart two pictures of the same screen are: the mean absolute
// difference of each channel over the whole picture, and the worst square
// tile (mean over its pixels and channels), which shows a local fault (a
// missing label, a misplaced control) that the whole-picture mean dilutes.
// Pure: the caller decodes the pictures.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "window/window_options.h"

namespace zu::test {

// A rectangle left out of both figures (an animated area).
struct Mask {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct PictureDifference {
  std::array<double, 4> channel_mean{};  // R, G, B, A: 0 to 255
  double worst_tile_mean = 0;            // over the tile's counted pixels and all four channels
  int worst_tile_x = 0, worst_tile_y = 0;
  [[nodiscard]] double worst_channel_mean() const;
};

inline constexpr int difference_tile = 32;

// Nullopt when the sizes differ (there is nothing to compare pixel by pixel).
std::optional<PictureDifference> picture_difference(const ui::Picture& a, const ui::Picture& b,
                                                    const std::vector<Mask>& masks);

// "x,y,width,height"; nullopt when malformed.
std::optional<Mask> parse_mask(const std::string& text);

}  // namespace zu::test
