// Exact-area anti-aliased filling of outlines (non-zero winding), and the mask
// operations the art is built from.
#pragma once

#include "image.h"
#include "path.h"

namespace art {

Mask fill(const Path& path, int w, int h);

// Gaussian-like blur (three box passes) of radius r pixels.
Mask blur(const Mask& mask, float radius);
// Grows the shape by r pixels (maximum over a disc), keeping soft edges.
Mask dilate(const Mask& mask, int radius);
// Moves the mask by (dx, dy) whole pixels.
Mask shifted(const Mask& mask, int dx, int dy);
Mask subtract(const Mask& a, const Mask& b);
Mask multiply(const Mask& a, const Mask& b);
Mask unite(const Mask& a, const Mask& b);

// Blurs every channel of the picture (for bloom).
Image blur(const Image& image, float radius);

}  // namespace art
