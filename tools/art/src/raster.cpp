/*
 * Turns paths into masks by exact signed area, and builds the mask operations on them. fill cuts
 * each edge into per-row pieces, add_row_piece spreads each piece's signed height over the columns
 * it crosses as differences, and a running sum along each row gives coverage. blur runs box_pass
 * three times each way; the other operations work pixel by pixel, and those taking two masks
 * expect both to be the same size.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// Signed coverage contributions of one edge piece inside a row, split at
// pixel column boundaries. acc holds, per column, the change in coverage
// relative to the column on its left.
void add_row_piece(float* acc, int w, float xa, float xb, float dy) {
  // Pieces outside the picture fold onto its edges: one left of 0 adds its full height to column
  // 0, so the winding still counts across the whole row.
  xa = std::clamp(xa, 0.0F, static_cast<float>(w));
  xb = std::clamp(xb, 0.0F, static_cast<float>(w));
  if (xa > xb) std::swap(xa, xb);
  // Puts dd into column i in proportion to how far the piece's midpoint lies from the column's
  // right side, and the rest into i+1; a piece at x 3.25..3.75 with dd 1 adds 0.5 to each, so
  // pixel 3 ends half covered and pixels right of it fully.
  const auto column_piece = [acc](int i, float xs, float xe, float dd) {
    const float xm = 0.5F * (xs + xe) - static_cast<float>(i);
    acc[i] += dd * (1.0F - xm);
    acc[i + 1] += dd * xm;
  };
  const int ia = std::min(static_cast<int>(xa), w - 1);
  const int ib = std::min(static_cast<int>(xb), w - 1);
  if (ia == ib || xb - xa < 1e-6F) {
    column_piece(ia, xa, xb, dy);
    return;
  }
  const float span = xb - xa;
  for (int i = ia; i <= ib; ++i) {
    const float xs = std::max(xa, static_cast<float>(i));
    const float xe = std::min(xb, static_cast<float>(i + 1));
    if (xe <= xs) continue;
    // Each column's share of dy is proportional to the edge's horizontal length inside it, as the
    // edge is straight.
    column_piece(i, xs, xe, dy * (xe - xs) / span);
  }
}

void box_pass(std::vector<float>& data, int w, int h, int r, bool horizontal) {
  if (r <= 0) return;
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  std::vector<float> line(static_cast<std::size_t>(n));
  const float k = 1.0F / static_cast<float>(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    const auto idx = [&](int i) {
      return horizontal ? static_cast<std::size_t>(l) * w + i : static_cast<std::size_t>(i) * w + l;
    };
    for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = data[idx(i)];
    float sum = 0;
    // Samples beyond either end repeat the end value, so borders are not darkened; the window sum
    // then slides by adding the entering sample and dropping the leaving one.
    for (int i = -r; i <= r; ++i) sum += line[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
    for (int i = 0; i < n; ++i) {
      data[idx(i)] = sum * k;
      sum += line[static_cast<std::size_t>(std::min(i + r + 1, n - 1))] -
             line[static_cast<std::size_t>(std::max(i - r, 0))];
    }
  }
}

// Radius 8 gives 8/1.73 ≈ 4.6, rounded to a box radius of 5; radii below about 0.87 round to 0,
// and blur then returns the input unchanged.
int box_radius(float radius) { return std::max(0, static_cast<int>(std::lround(radius / 1.73F))); }

}  // namespace

Mask fill(const Path& path, int w, int h) {
  Mask mask(w, h);
  // Each row has spare slots past the last column for contributions made at column w, which the
  // row sums never read.
  std::vector<float> acc(static_cast<std::size_t>(w + 2) * h, 0.0F);
  float min_y = 1e30F, max_y = -1e30F, max_x = -1e30F;
  for (const auto& contour : path.contours()) {
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
      P a = contour[i];
      P b = contour[i + 1];
      min_y = std::min({min_y, a.y, b.y});
      max_y = std::max({max_y, a.y, b.y});
      max_x = std::max({max_x, a.x, b.x});
      if (a.y == b.y) continue;
      // dir keeps the edge's direction from before the swap; its sign is the winding contribution,
      // and coverage takes the absolute value so either orientation fills.
      const float dir = a.y < b.y ? 1.0F : -1.0F;
      if (a.y > b.y) std::swap(a, b);
      const float dxdy = (b.x - a.x) / (b.y - a.y);
      const int y0 = std::max(0, static_cast<int>(std::floor(a.y)));
      // Rows floor(a.y) through ceil(b.y) − 1 are the ones the edge touches; an edge from y 2.5 to
      // 4 covers rows 2 and 3.
      const int y1 = std::min(h - 1, static_cast<int>(std::ceil(b.y)) - 1);
      for (int y = y0; y <= y1; ++y) {
        const float ya = std::max(a.y, static_cast<float>(y));
        const float yb = std::min(b.y, static_cast<float>(y + 1));
        if (yb <= ya) continue;
        const float xa = a.x + (ya - a.y) * dxdy;
        const float xb = a.x + (yb - a.y) * dxdy;
        add_row_piece(&acc[static_cast<std::size_t>(y) * (w + 2)], w, xa, xb, (yb - ya) * dir);
      }
    }
  }
  // An empty path leaves the bounds inverted and yields an empty mask.
  if (max_y < min_y) return mask;
  const int ry0 = std::max(0, static_cast<int>(std::floor(min_y)));
  const int ry1 = std::min(h - 1, static_cast<int>(std::ceil(max_y)));
  const int rx1 = std::min(w - 1, static_cast<int>(std::ceil(max_x)) + 1);
  for (int y = ry0; y <= ry1; ++y) {
    const float* row = &acc[static_cast<std::size_t>(y) * (w + 2)];
    float sum = 0;
    for (int x = 0; x < w; ++x) {
      sum += row[x];
      const float c = std::min(1.0F, std::abs(sum));
      if (c > 1e-4F) mask.at(x, y) = c;
      // Once past the path's right edge with no winding left, the rest of the row stays zero.
      if (x > rx1 && std::abs(sum) < 1e-4F) break;
    }
  }
  return mask;
}

Mask blur(const Mask& mask, float radius) {
  Mask out = mask;
  const int r = box_radius(radius);
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(out.a, out.w, out.h, r, true);
    box_pass(out.a, out.w, out.h, r, false);
  }
  return out;
}

Mask dilate(const Mask& mask, int radius) {
  Mask out(mask.w, mask.h);
  std::vector<int> span(static_cast<std::size_t>(2 * radius + 1));
  for (int dy = -radius; dy <= radius; ++dy) {
    // span holds the disc's half-width at each row offset; radius 3 gives 0, 2, 2, 3, 2, 2, 0.
    span[static_cast<std::size_t>(dy + radius)] =
        static_cast<int>(std::floor(std::sqrt(static_cast<float>(radius * radius - dy * dy))));
  }
  // Horizontal maxima per row for each half-width would be faster; the art is
  // generated once, so the direct form is fine.
  for (int y = 0; y < mask.h; ++y) {
    for (int x = 0; x < mask.w; ++x) {
      float m = 0;
      // Stops once full coverage is found, as the maximum of values in 0..1 cannot grow further.
      for (int dy = -radius; dy <= radius && m < 1.0F; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= mask.h) continue;
        const int s = span[static_cast<std::size_t>(dy + radius)];
        for (int dx = -s; dx <= s; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= mask.w) continue;
          m = std::max(m, mask.at(xx, yy));
        }
      }
      out.at(x, y) = m;
    }
  }
  return out;
}

Mask shifted(const Mask& mask, int dx, int dy) {
  Mask out(mask.w, mask.h);
  for (int y = 0; y < mask.h; ++y) {
    // Each output pixel reads from (x − dx, y − dy); pixels with no source stay zero.
    const int sy = y - dy;
    if (sy < 0 || sy >= mask.h) continue;
    for (int x = 0; x < mask.w; ++x) {
      const int sx = x - dx;
      if (sx >= 0 && sx < mask.w) out.at(x, y) = mask.at(sx, sy);
    }
  }
  return out;
}

Mask subtract(const Mask& a, const Mask& b) {
  Mask out = a;
  for (std::size_t i = 0; i < out.a.size(); ++i) out.a[i] = std::max(0.0F, a.a[i] - b.a[i]);
  return out;
}

Mask multiply(const Mask& a, const Mask& b) {
  Mask out = a;
  for (std::size_t i = 0; i < out.a.size(); ++i) out.a[i] = a.a[i] * b.a[i];
  return out;
}

Mask unite(const Mask& a, const Mask& b) {
  Mask out = a;
  for (std::size_t i = 0; i < out.a.size(); ++i) out.a[i] = std::max(a.a[i], b.a[i]);
  return out;
}

Image blur(const Image& image, float radius) {
  Image out = image;
  const int r = box_radius(radius);
  std::vector<float> channel(image.px.size());
  for (int c = 0; c < 4; ++c) {
    // Each of the four channels is copied into one reused buffer, blurred with the same three box
    // passes as masks, and written back.
    const auto get = [c](const Color& p) { return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a; };
    for (std::size_t i = 0; i < image.px.size(); ++i) channel[i] = get(image.px[i]);
    for (int pass = 0; pass < 3; ++pass) {
      box_pass(channel, image.w, image.h, r, true);
      box_pass(channel, image.w, image.h, r, false);
    }
    for (std::size_t i = 0; i < image.px.size(); ++i) {
      Color& p = out.px[i];
      (c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a) = channel[i];
    }
  }
  return out;
}

}  // namespace art
