/*
 * Measures how far two equal-sized RGBA pictures differ. One pass over the pixels skips those
 * inside any mask and sums absolute differences per channel and per 32-pixel tile; the sums then
 * become means, and the worst tile is picked. parse_mask turns the rectangle text from the command
 * line into a Mask for that pass.
 */
#include "picture_difference.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace zu::test {

double PictureDifference::worst_channel_mean() const {
  return *std::max_element(channel_mean.begin(), channel_mean.end());
}

std::optional<PictureDifference> picture_difference(const ui::Picture& a, const ui::Picture& b,
                                                    const std::vector<Mask>& masks) {
  if (a.width != b.width || a.height != b.height) return std::nullopt;
  // Tile counts round up: a width of 100 gives (100 + 31) / 32 = 4 columns, the last only 4 pixels
  // wide.
  const int tiles_x = (a.width + difference_tile - 1) / difference_tile;
  const int tiles_y = (a.height + difference_tile - 1) / difference_tile;
  std::vector<double> tile_sum(static_cast<std::size_t>(tiles_x) * tiles_y, 0);
  std::vector<long> tile_pixels(tile_sum.size(), 0);
  std::array<double, 4> sum{};
  long pixels = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (std::any_of(masks.begin(), masks.end(), [&](const Mask& m) { return m.contains(x, y); })) continue;
      // Four bytes per pixel in row order, so the pixel's first channel is at (y * width + x) * 4.
      const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
      const std::size_t tile = static_cast<std::size_t>(y / difference_tile) * tiles_x + x / difference_tile;
      for (std::size_t c = 0; c < 4; ++c) {
        const double d = std::abs(int{a.rgba[at + c]} - int{b.rgba[at + c]});
        sum[c] += d;
        // A tile's sum adds all four channels together, hence the division by 4 * pixels below.
        tile_sum[tile] += d;
      }
      ++pixels;
      ++tile_pixels[tile];
    }
  }
  PictureDifference out;
  // When everything is masked, all means stay 0 instead of nullopt, so such a pair passes any
  // tolerance.
  if (pixels == 0) return out;
  for (std::size_t c = 0; c < 4; ++c) out.channel_mean[c] = sum[c] / static_cast<double>(pixels);
  for (std::size_t t = 0; t < tile_sum.size(); ++t) {
    // A tile mostly masked says little: only tiles with at least half their pixels count.
    if (tile_pixels[t] * 2 < difference_tile * difference_tile) continue;
    const double mean = tile_sum[t] / (4.0 * static_cast<double>(tile_pixels[t]));
    // Strictly greater: ties keep the first tile in row order, and identical pictures leave the
    // position at (0, 0).
    if (mean > out.worst_tile_mean) {
      out.worst_tile_mean = mean;
      out.worst_tile_x = static_cast<int>(t % tiles_x) * difference_tile;
      out.worst_tile_y = static_cast<int>(t / tiles_x) * difference_tile;
    }
  }
  return out;
}

std::optional<Mask> parse_mask(const std::string& text) {
  std::istringstream in(text);
  Mask m;
  char c1 = 0, c2 = 0, c3 = 0;
  if (!(in >> m.x >> c1 >> m.y >> c2 >> m.width >> c3 >> m.height) || c1 != ',' || c2 != ',' || c3 != ',') {
    return std::nullopt;
  }
  // Trailing text such as 1,2,3,4x stops short of the end of the stream and is refused; x and y
  // may be negative, width and height may not.
  if (!in.eof() || m.width <= 0 || m.height <= 0) return std::nullopt;
  return m;
}

}  // namespace zu::test
