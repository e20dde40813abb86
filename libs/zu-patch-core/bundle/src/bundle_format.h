// The fixed parts of the bundle layout and little-endian field access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zu::bundle_format {

inline constexpr std::array<std::uint8_t, 8> magic = {'Z', 'U', 'P', 'A', 'T', 'C', 'H', 0x01};
inline constexpr std::uint16_t version = 1;
inline constexpr std::uint8_t signed_flag = 0x02;

inline constexpr std::size_t header_size = 32;
inline constexpr std::size_t signature_size = 64;

// Header field offsets.
inline constexpr std::size_t version_at = 8;
inline constexpr std::size_t flags_at = 10;
inline constexpr std::size_t entry_count_at = 12;
inline constexpr std::size_t table_end_at = 16;
inline constexpr std::size_t blob_length_at = 24;

// An entry is 60 bytes besides its two names: path length (2), kind (1),
// GRF name length (1), size (8), reserved (8), offset (8), digest (32).
inline constexpr std::size_t entry_fixed_size = 60;
inline constexpr std::size_t max_path_length = 0xFFFF;
inline constexpr std::size_t max_grf_name_length = 0xFF;

template <class T>
T load_le(const std::uint8_t* p) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  return v;
}

template <class T>
void store_le(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace zu::bundle_format
