// How the window follows the monitor's content scale (the desktop's text
// scaling: 1.5 at 144 dpi or 150 %). The layout works in logical pixels; the
// window, its framebuffer and the fonts' rasters are in physical pixels,
// logical × scale, so nothing is stretched by the system or by the GPU.
#pragma once

#include "widgets/geometry.h"

namespace zu::ui {

// A window size in physical (device) pixels.
struct PhysicalSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// The scale the window draws at: what the platform reports, or 1 when it
// reports nothing usable (zero, negative, not a number).
float usable_content_scale(float reported);

// `logical` in physical pixels, rounded to the nearest pixel.
PhysicalSize to_physical(Vec2 logical, float scale);

// The smallest physical size that holds `logical` whole (the window's size
// limit: rounding down would let it shrink below the layout's minimum).
PhysicalSize to_physical_at_least(Vec2 logical, float scale);

// The logical size to open (or re-lay) the window at: `logical`, shrunk with
// its proportions kept until logical × scale fits the work area (physical
// pixels; an empty area fits anything), but never below `minimum`.
Vec2 fit_to_work_area(Vec2 logical, float scale, Vec2 work_area, Vec2 minimum);

}  // namespace zu::ui
