// Reading back what the window drew, for screenshot mode.
#pragma once

#include <cstdint>
#include <vector>

namespace zu::ui {

// A picture of the back buffer, 8-bit RGBA rows from the top.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The current GL context's back buffer, `width` × `height` pixels from the
// bottom-left corner.
Capture read_back_buffer(int width, int height);

}  // namespace zu::ui
