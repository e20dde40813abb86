/*
 * Converts straight sRGB colours to premultiplied ones in linear light, using a 256×256 table
 * built on first use. It also mixes, scales and un-premultiplies colours. lerp_color takes
 * straight inputs and returns a premultiplied result.
 */
#include "widgets/color.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zu::ui {
namespace {

// This is the standard sRGB decoding curve: a linear segment below 0.04045, a 2.4 power curve
// above it.
float linear_from_srgb(std::uint8_t value) {
  const float s = static_cast<float>(value) / 255.0F;
  return s <= 0.04045F ? s / 12.92F : std::pow((s + 0.055F) / 1.055F, 2.4F);
}

std::uint8_t srgb_from_linear(float l) {
  // Values outside 0..1 saturate before the encoding curve is applied.
  if (l <= 0.0F) return 0;
  if (l >= 1.0F) return 255;
  const float s = l <= 0.0031308F ? l * 12.92F : 1.055F * std::pow(l, 1.0F / 2.4F) - 0.055F;
  return static_cast<std::uint8_t>(std::clamp(std::lround(s * 255.0F), 0L, 255L));
}

// table[a][v]: the premultiplied value of channel v under alpha a.
using PremultiplyTable = std::array<std::array<std::uint8_t, 256>, 256>;

PremultiplyTable build_table() {
  PremultiplyTable table{};
  for (int a = 0; a < 256; ++a) {
    const float alpha = static_cast<float>(a) / 255.0F;
    for (int v = 0; v < 256; ++v) {
      // The a = 255 row is copied as is, so opaque colours never go through the rounding of the
      // round trip.
      table[a][v] = a == 255 ? static_cast<std::uint8_t>(v)
                             : srgb_from_linear(linear_from_srgb(static_cast<std::uint8_t>(v)) * alpha);
    }
  }
  return table;
}

const PremultiplyTable& table() {
  // A function-local static is built once, on the first call. C++ makes its initialisation
  // thread-safe.
  static const PremultiplyTable instance = build_table();
  return instance;
}

std::uint8_t lerp_channel(std::uint8_t x, std::uint8_t y, float t) {
  const float v = static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t;
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

Rgba straight_to_premultiplied(Rgba c) {
  if (c.a == 0) return transparent;
  if (c.a == 255) return c;
  const auto& row = table()[c.a];
  return {row[c.r], row[c.g], row[c.b], c.a};
}

Rgba lerp_color(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0F, 1.0F);
  return straight_to_premultiplied(
      {lerp_channel(a.r, b.r, t), lerp_channel(a.g, b.g, t), lerp_channel(a.b, b.b, t), lerp_channel(a.a, b.a, t)});
}

Rgba multiply(Rgba c, float f) {
  const auto scale = [f](std::uint8_t v) {
    const float x = std::trunc(static_cast<float>(v) * f + 0.5F);
    return static_cast<std::uint8_t>(std::clamp(x, 0.0F, 255.0F));
  };
  return {scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
}

Rgba premultiplied_to_straight(Rgba c) {
  if (c.a == 0) return transparent;
  if (c.a == 255) return c;
  // This divides linearly by alpha, unlike the linear-light premultiply. Example: v = 64 and a =
  // 128 give lround(127.5) = 128.
  const auto unscale = [a = static_cast<float>(c.a)](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255L, std::lround(static_cast<float>(v) * 255.0F / a)));
  };
  return {unscale(c.r), unscale(c.g), unscale(c.b), c.a};
}

}  // namespace zu::ui
