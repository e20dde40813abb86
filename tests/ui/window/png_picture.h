// A picture read back from a PNG the launcher wrote, with the small pixel
// statistics the window tests check.
#pragma once

#include <stb_image.h>

#include <cstddef>
#include <filesystem>
#include <memory>

namespace zu::test {

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> px{nullptr, stbi_image_free};

  [[nodiscard]] const stbi_uc* at(int x, int y) const { return px.get() + (static_cast<std::size_t>(y) * w + x) * 4; }
  // Mean of one channel over a square around (x, y).
  [[nodiscard]] double mean(int x, int y, int c, int r = 3) const {
    double sum = 0;
    int n = 0;
    for (int yy = y - r; yy <= y + r; ++yy) {
      for (int xx = x - r; xx <= x + r; ++xx) {
        sum += at(xx, yy)[c];
        ++n;
      }
    }
    return sum / n;
  }
  [[nodiscard]] double luminance(int x, int y, int r = 3) const {
    return 0.2126 * mean(x, y, 0, r) + 0.7152 * mean(x, y, 1, r) + 0.0722 * mean(x, y, 2, r);
  }
};

inline Picture load_picture(const std::filesystem::path& path) {
  Picture p;
  int n = 0;
  p.px.reset(stbi_load(path.string().c_str(), &p.w, &p.h, &n, 4));
  return p;
}

}  // namespace zu::test
