/*
 * Computes a crop rectangle: the largest region of the source with the destination's aspect ratio,
 * shrunk by the zoom factor and then placed around the focus point while staying inside the image.
 */
#include "fit.h"

#include <algorithm>
#include <cmath>

namespace windows_art {

Rect cover_crop(int src_w, int src_h, int dst_w, int dst_h, double focus_x, double focus_y, double zoom) {
  Rect r;
  // Compare the ratios as cross products: no rounding until the last step.
  if (static_cast<long long>(src_w) * dst_h > static_cast<long long>(src_h) * dst_w) {
    r.h = src_h;
    r.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(src_h) * dst_w / dst_h)));
  } else {
    r.w = src_w;
    r.h = std::max(1, static_cast<int>(std::lround(static_cast<double>(src_w) * dst_h / dst_w)));
  }
  // A zoom below 1 would enlarge the crop beyond the image, so it is raised to 1.
  zoom = std::max(zoom, 1.0);
  r.w = std::clamp(static_cast<int>(std::lround(r.w / zoom)), 1, src_w);
  r.h = std::clamp(static_cast<int>(std::lround(r.h / zoom)), 1, src_h);
  const auto place = [](double focus, int crop, int whole) {
    const int start = static_cast<int>(std::lround(focus * whole - crop / 2.0));
    // The clamp pushes a crop that would cross an edge back inside; a focus of 0 gives a start of
    // 0, and a focus of 1 gives whole - crop.
    return std::clamp(start, 0, whole - crop);
  };
  r.x = place(focus_x, r.w, src_w);
  r.y = place(focus_y, r.h, src_h);
  return r;
}

}  // namespace windows_art
