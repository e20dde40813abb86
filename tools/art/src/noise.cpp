/*
 * Deterministic noise from an integer hash: lattice values at integer grid points are blended with
 * a quintic fade into value noise, which fbm stacks over octaves of rising frequency and halving
 * weight.
 */
#include "noise.h"

#include <cmath>

namespace art {

float hash01(std::uint32_t x) {
  x ^= x >> 16U;
  x *= 0x7feb352dU;
  x ^= x >> 15U;
  x *= 0x846ca68bU;
  x ^= x >> 16U;
  // Keeps the low 24 bits, which a float holds exactly, and divides to give 0..1 with both ends
  // included.
  return static_cast<float>(x & 0xFFFFFFU) / static_cast<float>(0xFFFFFF);
}

namespace {

float lattice(int x, int y, std::uint32_t seed) {
  return hash01(static_cast<std::uint32_t>(x) * 0x8da6b343U ^ static_cast<std::uint32_t>(y) * 0xd8163841U ^
                seed * 0xcb1ab31fU);
}

float fade(float t) { return t * t * t * (t * (t * 6.0F - 15.0F) + 10.0F); }

}  // namespace

float value_noise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = fade(x - fx), ty = fade(y - fy);
  const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 0.5F, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * value_noise(x, y, seed + static_cast<std::uint32_t>(o) * 101U);
    norm += amp;
    // Each octave roughly doubles the frequency and shifts its input so the octaves' lattices do
    // not line up; dividing by norm keeps the result in 0..1, e.g. three octaves weigh 0.5, 0.25
    // and 0.125.
    x = x * 2.03F + 17.1F;
    y = y * 2.03F + 3.7F;
    amp *= 0.5F;
  }
  return sum / norm;
}

float fbm1(float x, int octaves, std::uint32_t seed) { return fbm(x, 0.5F, octaves, seed); }

}  // namespace art
