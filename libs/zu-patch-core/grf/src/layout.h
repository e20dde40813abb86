// The byte layout of a GRF archive: a 46-byte header, the data area, the
// zlib-compressed file table and an 8-byte trailer. Pure functions only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/grf.h"

namespace zu::grf_layout {

inline constexpr std::size_t header_size = 46;
inline constexpr std::size_t trailer_size = 8;
inline constexpr std::uint64_t min_file_size = header_size + trailer_size;
inline constexpr std::uint64_t alignment = 1024;
inline constexpr std::uint32_t count_bias = 327;  // the count field holds entries + 327
inline constexpr std::size_t placeholder_count = 7;
inline constexpr std::size_t record_tail_size = 17;  // sizes, flags and offset after the name
inline constexpr std::string_view signature{"Master of Magic\0", 16};

inline std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void append_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Rounds up to a multiple of 1024 (0 stays 0), without overflow.
constexpr std::uint64_t round_up(std::uint64_t n) { return (n + alignment - 1) / alignment * alignment; }

bool is_supported_version(std::uint32_t version);

// The checked header fields the reader uses.
struct Header {
  std::uint32_t table_offset;
  std::uint32_t version;
};

// Checks signature, version and table offset against the file size (in that
// order), with the reader's messages.
Result<Header> parse_header(std::span<const std::uint8_t, header_size> bytes, std::uint64_t file_size);

std::array<std::uint8_t, header_size> encode_header(std::uint32_t table_offset, std::uint32_t entry_count,
                                                    std::uint32_t version);
std::array<std::uint8_t, trailer_size> encode_trailer(std::uint32_t table_offset);

// Where the writer puts one entry: its stored bytes at `offset`, padded with
// zero bytes up to `slot` (the compressed size rounded up to 1024).
struct Placement {
  const GrfEntry* entry;
  std::uint64_t offset;
  std::uint64_t slot;
  std::uint32_t aligned_size;  // as written: kept, but never beyond the slot
};

struct Layout {
  std::vector<Placement> entries;  // in name order
  std::uint32_t table_offset;      // 46 + the data area's length
};

// Places the entries back to back from offset 46 in name order. Fails with
// "GRF archive too large" when the table offset would not fit the header's
// 32-bit field.
Result<Layout> plan_layout(const GrfArchive& archive);

// The uncompressed table: seven placeholder records, then one record per
// placed entry.
Bytes encode_table(const Layout& layout);

}  // namespace zu::grf_layout
