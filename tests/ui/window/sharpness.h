// How crisp a picture's edges are, for the tests of the window's content
// scale: a picture drawn at twice the scale against one enlarged twice.
#pragma once

#include <algorithm>
#include <vector>

#include "png_picture.h"

namespace zu::test {

// How much higher the Laplacian's variance over text must be in the picture
// drawn at twice the scale than in the one at 1 enlarged. Text whose fonts
// were rasterised for the scale measures 7 to 10 times higher here; the
// same text drawn from the old, smaller raster stretched by the GPU already
// measures about 2.4 times (its atlas is oversampled), so a bar of 1.5 would
// not tell the two apart.
inline constexpr double sharper_than_stretched = 4.0;

// Luminance of a picture, as doubles, row by row.
struct Grey {
  int w = 0, h = 0;
  std::vector<double> v;
  [[nodiscard]] double at(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
};

inline Grey grey(const Picture& p) {
  Grey g{p.w, p.h, std::vector<double>(static_cast<std::size_t>(p.w) * p.h)};
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      const stbi_uc* c = p.at(x, y);
      g.v[static_cast<std::size_t>(y) * p.w + x] = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
  }
  return g;
}

// Twice the size with bilinear filtering, sampling at pixel centres: what a
// system's stretching of a window that ignores the scale looks like.
inline Grey enlarged_twice(const Grey& g) {
  Grey out{g.w * 2, g.h * 2, std::vector<double>(static_cast<std::size_t>(g.w) * g.h * 4)};
  for (int y = 0; y < out.h; ++y) {
    const double sy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, g.h - 1.0);
    const int y0 = static_cast<int>(sy);
    const int y1 = std::min(y0 + 1, g.h - 1);
    const double fy = sy - y0;
    for (int x = 0; x < out.w; ++x) {
      const double sx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, g.w - 1.0);
      const int x0 = static_cast<int>(sx);
      const int x1 = std::min(x0 + 1, g.w - 1);
      const double fx = sx - x0;
      const double top = g.at(x0, y0) * (1 - fx) + g.at(x1, y0) * fx;
      const double bottom = g.at(x0, y1) * (1 - fx) + g.at(x1, y1) * fx;
      out.v[static_cast<std::size_t>(y) * out.w + x] = top * (1 - fy) + bottom * fy;
    }
  }
  return out;
}

// Variance of the 4-neighbour Laplacian over [x0, x1) × [y0, y1): high where
// edges are crisp, low where they are smeared.
inline double laplacian_variance(const Grey& g, int x0, int y0, int x1, int y1) {
  double sum = 0;
  double squares = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double l = g.at(x - 1, y) + g.at(x + 1, y) + g.at(x, y - 1) + g.at(x, y + 1) - 4 * g.at(x, y);
      sum += l;
      squares += l * l;
      ++n;
    }
  }
  const double mean = sum / n;
  return squares / n - mean * mean;
}

}  // namespace zu::test
