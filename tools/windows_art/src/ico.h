#pragma once
// The .ico file format: one icon in several sizes, each image 32-bit with
// alpha. Pure encoding, no I/O.
#include <cstdint>
#include <vector>

namespace windows_art {

// One square image, RGBA8 in rows from the top.
struct Rgba {
  int size = 0;
  std::vector<std::uint8_t> px;
};

// The bytes of a .ico file holding `images` in the given order. Images of
// 256 px are stored PNG-compressed (as Windows and resource compilers expect
// for that size, and far smaller); smaller ones as 32-bit DIBs with their
// AND mask, which every reader of icons understands.
std::vector<std::uint8_t> encode_ico(const std::vector<Rgba>& images);

// PNG bytes of an RGBA8 image.
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace windows_art
