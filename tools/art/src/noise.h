// Smooth deterministic noise for clouds, ridges and textures.
#pragma once

#include <cstdint>

namespace art {

float hash01(std::uint32_t x);
// Value noise in 0..1 with smooth interpolation.
float value_noise(float x, float y, std::uint32_t seed);
// Fractal sum of `octaves` layers, in 0..1.
float fbm(float x, float y, int octaves, std::uint32_t seed);
// 1-D fractal noise in 0..1.
float fbm1(float x, int octaves, std::uint32_t seed);

}  // namespace art
