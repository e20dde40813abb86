// Colours as 8-bit sRGB channels. Drawing uses premultiplied alpha; the
// helpers here turn straight colours into premultiplied ones the way the
// theme defines it (in linear light) and mix colours.
#pragma once

#include <cstdint>

namespace zu::ui {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  friend bool operator==(Rgba, Rgba) = default;
};

inline constexpr Rgba transparent{0, 0, 0, 0};
inline constexpr Rgba white{255, 255, 255, 255};
inline constexpr Rgba black{0, 0, 0, 255};

// a = 0 gives (0,0,0,0), a = 255 keeps the colour; otherwise every channel is
// decoded to linear light, scaled by a/255, encoded back and rounded. Served
// from a table computed once.
Rgba straight_to_premultiplied(Rgba straight);

// The same, for a colour written out channel by channel.
inline Rgba from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return straight_to_premultiplied({r, g, b, a});
}

// Interpolates the four channels as given (t clamped to 0..1, rounded to
// nearest) and converts the result with straight_to_premultiplied.
Rgba lerp_color(Rgba a, Rgba b, float t);

// Scales every premultiplied channel, alpha included: trunc(c·f + 0.5),
// clamped to 0..255.
Rgba multiply(Rgba premultiplied, float f);

// The straight colour that blends like `premultiplied` under ordinary alpha
// blending (channels clamped at 255); used for text, which the renderer
// draws with straight alpha.
Rgba premultiplied_to_straight(Rgba premultiplied);

// The toolkit's packed vertex colour (R in the low byte).
constexpr std::uint32_t pack(Rgba c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8U) |
         (static_cast<std::uint32_t>(c.b) << 16U) | (static_cast<std::uint32_t>(c.a) << 24U);
}

}  // namespace zu::ui
