#pragma once
// 24-bit .bmp files, the picture format of the installer's header and side
// pictures. Pure encoding, no I/O.
#include <cstdint>
#include <vector>

namespace windows_art {

// The bytes of a bottom-up 24-bit BMP of an RGB8 image (rows from the top).
std::vector<std::uint8_t> encode_bmp(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace windows_art
