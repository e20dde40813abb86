/*
 * Copies the finished frame from the current GL context's back buffer into memory, then flips it
 * so its rows run from the top.
 */
#include "window/back_buffer.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstddef>

namespace zu::ui {

Capture read_back_buffer(int width, int height) {
  Capture capture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture.rgba.data());
  // GL rows start at the bottom.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  // Rows are swapped in pairs from the ends inward: with a height of 5, rows 0 and 4 swap, then 1
  // and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    auto* a = capture.rgba.data() + static_cast<std::size_t>(y) * row;
    auto* b = capture.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  return capture;
}

}  // namespace zu::ui
