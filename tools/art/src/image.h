// Pictures in linear light with premultiplied alpha, and coverage masks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// Linear-light colour, premultiplied by alpha.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  friend Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
  friend Color operator*(Color x, float k) { return {x.r * k, x.g * k, x.b * k, x.a * k}; }
};

float srgb_to_linear(float s);
float linear_to_srgb(float l);

// An opaque colour from 8-bit sRGB.
Color rgb(int r, int g, int b);
// The same with a straight alpha in 0..1, premultiplied.
Color rgba(int r, int g, int b, float a);
Color mix(Color x, Color y, float t);
float smoothstep(float e0, float e1, float x);

struct Image {
  int w = 0, h = 0;
  std::vector<Color> px;

  Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {}
  Color& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
  [[nodiscard]] const Color& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// Coverage 0..1 per pixel, the size of the picture it is used on.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;

  Mask(int width, int height) : w(width), h(height), a(static_cast<std::size_t>(width) * height, 0.0F) {}
  float& at(int x, int y) { return a[static_cast<std::size_t>(y) * w + x]; }
  [[nodiscard]] float at(int x, int y) const { return a[static_cast<std::size_t>(y) * w + x]; }
};

// Source-over of `paint(x, y)` through `mask` (scaled by opacity).
template <class Paint>
void composite(Image& dst, const Mask& mask, Paint&& paint, float opacity = 1.0F) {
  for (int y = 0; y < dst.h; ++y) {
    for (int x = 0; x < dst.w; ++x) {
      const float m = mask.at(x, y) * opacity;
      if (m <= 0.0F) continue;
      const Color c = paint(x, y) * m;
      Color& d = dst.at(x, y);
      d = d * (1.0F - c.a) + c;
    }
  }
}

// Adds light: dst += paint · mask (no occlusion), for glows and bloom.
template <class Paint>
void add_light(Image& dst, const Mask& mask, Paint&& paint, float opacity = 1.0F) {
  for (int y = 0; y < dst.h; ++y) {
    for (int x = 0; x < dst.w; ++x) {
      const float m = mask.at(x, y) * opacity;
      if (m <= 0.0F) continue;
      const Color c = paint(x, y);
      Color& d = dst.at(x, y);
      d.r += c.r * m;
      d.g += c.g * m;
      d.b += c.b * m;
    }
  }
}

Image crop(const Image& image, int x, int y, int w, int h);
// Half the size, each pixel the mean of four.
Image downscale_half(const Image& image);

// 8-bit sRGB RGBA with straight alpha.
std::vector<std::uint8_t> to_rgba8(const Image& image);
bool write_png(const std::string& path, const Image& image);
bool write_jpeg(const std::string& path, const Image& image, int quality);

}  // namespace art
