/*
 * Encodes an RGB8 image as an uncompressed 24-bit BMP: a 14-byte file header, a 40-byte
 * BITMAPINFOHEADER, then pixel rows from the bottom up in BGR order, each row padded to four
 * bytes.
 */
#include "bmp.h"

#include <stdexcept>

#include "little_endian.h"

namespace windows_art {

std::vector<std::uint8_t> encode_bmp(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width < 1 || height < 1 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    throw std::invalid_argument("a BMP needs a non-empty RGB image");
  }
  // Each row is padded to a multiple of four bytes.
  const int row = ((width * 3 + 3) / 4) * 4;
  // Example: width 5 gives 15 bytes per row, padded to 16; with height 2 that makes 32 pixel
  // bytes.
  const auto pixels = static_cast<std::uint32_t>(row * height);
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // File size, then two reserved zero halves, then the 54-byte offset at which the pixels start.
  put_u32(out, 14 + 40 + pixels);
  put_u32(out, 0);
  put_u32(out, 14 + 40);
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as stored bottom-up, which is why the loop below starts at
  // the last source row.
  put_u32(out, static_cast<std::uint32_t>(height));
  put_u16(out, 1);
  put_u16(out, 24);
  put_u32(out, 0);  // BI_RGB
  put_u32(out, pixels);
  put_u32(out, 2835);  // 72 dpi, in pixels per metre
  put_u32(out, 2835);
  // No palette, so the counts of used and important colours are both zero.
  put_u32(out, 0);
  put_u32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // Source RGB is written in BMP's blue, green, red order.
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    // Zero padding fills the row out to `row` bytes.
    out.resize(out.size() + static_cast<std::size_t>(row - width * 3), 0);
  }
  return out;
}

}  // namespace windows_art
