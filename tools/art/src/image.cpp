/*
 * Colour arithmetic and output for the linear, premultiplied pictures: the sRGB curves map 8-bit
 * inputs into linear light, mix and smoothstep shape gradients, crop and downscale_half make
 * previews, and to_rgba8 undoes premultiplication and re-encodes to 8-bit sRGB for write_png and
 * write_jpeg, which hand the bytes to stb_image_write.
 */
#include "image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace art {

// The sRGB transfer curve: a straight segment below 0.04045 and a 2.4 power above, so 0.5 maps to
// about 0.214.
float srgb_to_linear(float s) { return s <= 0.04045F ? s / 12.92F : std::pow((s + 0.055F) / 1.055F, 2.4F); }
float linear_to_srgb(float l) {
  // Clamped first, so light added past 1 by glows, or a negative value, still lands in 0..1 before
  // the byte conversion.
  l = std::clamp(l, 0.0F, 1.0F);
  return l <= 0.0031308F ? l * 12.92F : 1.055F * std::pow(l, 1.0F / 2.4F) - 0.055F;
}

Color rgb(int r, int g, int b) {
  return {srgb_to_linear(static_cast<float>(r) / 255.0F), srgb_to_linear(static_cast<float>(g) / 255.0F),
          srgb_to_linear(static_cast<float>(b) / 255.0F), 1.0F};
}

Color rgba(int r, int g, int b, float a) { return rgb(r, g, b) * a; }

Color mix(Color x, Color y, float t) { return x * (1.0F - t) + y * t; }

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0F, 1.0F);
  return t * t * (3.0F - 2.0F * t);
}

Image crop(const Image& image, int x0, int y0, int w, int h) {
  Image out(w, h);
  for (int y = 0; y < h; ++y) {
    // Reads past the source's right or bottom edge repeat its last column or row, so a crop
    // reaching beyond the image stays filled.
    for (int x = 0; x < w; ++x) out.at(x, y) = image.at(std::min(x0 + x, image.w - 1), std::min(y0 + y, image.h - 1));
  }
  return out;
}

Image downscale_half(const Image& image) {
  // An odd width or height drops the last column or row.
  Image out(image.w / 2, image.h / 2);
  for (int y = 0; y < out.h; ++y) {
    for (int x = 0; x < out.w; ++x) {
      out.at(x, y) = (image.at(2 * x, 2 * y) + image.at(2 * x + 1, 2 * y) + image.at(2 * x, 2 * y + 1) +
                      image.at(2 * x + 1, 2 * y + 1)) *
                     0.25F;
    }
  }
  return out;
}

std::vector<std::uint8_t> to_rgba8(const Image& image) {
  std::vector<std::uint8_t> out(image.px.size() * 4);
  for (std::size_t i = 0; i < image.px.size(); ++i) {
    const Color& c = image.px[i];
    const float a = std::clamp(c.a, 0.0F, 1.0F);
    // Divides out the premultiplied alpha; a fully transparent pixel gets k = 0 and so black RGB.
    const float k = a > 0.0F ? 1.0F / a : 0.0F;
    const auto channel = [&](float v) {
      return static_cast<std::uint8_t>(std::lround(linear_to_srgb(v * k) * 255.0F));
    };
    out[i * 4 + 0] = channel(c.r);
    out[i * 4 + 1] = channel(c.g);
    out[i * 4 + 2] = channel(c.b);
    out[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0F));
  }
  return out;
}

bool write_png(const std::string& path, const Image& image) {
  const auto bytes = to_rgba8(image);
  return stbi_write_png(path.c_str(), image.w, image.h, 4, bytes.data(), image.w * 4) != 0;
}

bool write_jpeg(const std::string& path, const Image& image, int quality) {
  auto bytes = to_rgba8(image);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.w) * image.h * 3);
  for (std::size_t i = 0; i < image.px.size(); ++i) {
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = bytes[i * 4 + c];
  }
  return stbi_write_jpg(path.c_str(), image.w, image.h, 3, rgb.data(), quality) != 0;
}

}  // namespace art
