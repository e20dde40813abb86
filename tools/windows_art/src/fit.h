#pragma once
// Fitting art to a picture of another shape. Pure, no I/O.

namespace windows_art {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The part of a `src_w` × `src_h` image with the aspect ratio of
// `dst_w` × `dst_h`, the largest one divided by `zoom` (at least 1), centred
// on (`focus_x`, `focus_y`) (fractions of the image's width and height) as
// far as the image's edges allow: what is scaled to fill the picture without
// bands or distortion.
Rect cover_crop(int src_w, int src_h, int dst_w, int dst_h, double focus_x, double focus_y, double zoom = 1.0);

}  // namespace windows_art
