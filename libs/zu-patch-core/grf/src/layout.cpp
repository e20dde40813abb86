/*
 * Builds and checks the fixed parts of a GRF archive and plans where its entries go. plan_layout
 * places the entries back to back in slots rounded up to 1024, in the archive's map order, and
 * gives the table offset that encode_header and encode_trailer take. encode_table writes one
 * record per placement, with offsets taken from that plan.
 */
#include "layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zu::grf_layout {
namespace {

// Little-endian, the inverse of load_u32: byte 0 gets the lowest eight bits.
void store_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Record: the name's byte length, the name without a terminator, then the 17-byte tail that
// record_tail_size counts.
void append_record(Bytes& table, std::string_view name, std::uint32_t compressed, std::uint32_t aligned,
                   std::uint32_t real, std::uint8_t flags, std::uint32_t offset) {
  append_u32(table, static_cast<std::uint32_t>(name.size()));
  table.insert(table.end(), name.begin(), name.end());
  append_u32(table, compressed);
  append_u32(table, aligned);
  append_u32(table, real);
  table.push_back(flags);
  append_u32(table, offset);
}

}  // namespace

bool is_supported_version(std::uint32_t version) { return version == 0x102 || version == 0x103 || version == 0x200; }

Result<Header> parse_header(std::span<const std::uint8_t, header_size> bytes, std::uint64_t file_size) {
  if (std::memcmp(bytes.data(), signature.data(), signature.size()) != 0) return Error("invalid GRF signature");
  Header header{load_u32(bytes.data() + 20), load_u32(bytes.data() + 32)};
  if (!is_supported_version(header.version)) {
    return Error(fmt::format("unsupported GRF version: 0x{:X}", header.version), ErrorKind::unsupported_version);
  }
  // The table must start before the trailer: in a 2000-byte file the trailer starts at 1992, so an
  // offset of 1992 or more fails.
  if (header.table_offset >= file_size - trailer_size) return Error("invalid GRF table offset");
  return header;
}

std::array<std::uint8_t, header_size> encode_header(std::uint32_t table_offset, std::uint32_t entry_count,
                                                    std::uint32_t version) {
  std::array<std::uint8_t, header_size> out{};
  std::memcpy(out.data(), signature.data(), signature.size());
  store_u32(out.data() + 20, table_offset);
  store_u32(out.data() + 28, entry_count + count_bias);  // wraps as the 32-bit field does
  store_u32(out.data() + 32, version);
  return out;
}

std::array<std::uint8_t, trailer_size> encode_trailer(std::uint32_t table_offset) {
  std::array<std::uint8_t, trailer_size> out{};
  store_u32(out.data(), table_offset);
  std::memcpy(out.data() + 4, "ssss", 4);
  return out;
}

Result<Layout> plan_layout(const GrfArchive& archive) {
  Layout layout{};
  layout.entries.reserve(archive.entries.size());
  std::uint64_t end = header_size;
  // std::map orders std::string keys by their bytes as unsigned values: the
  // UTF-8 byte order the table uses, a prefix before any longer name.
  for (const auto& [name, entry] : archive.entries) {
    // Example: a compressed size of 1500 gives a 2048-byte slot, and a stored aligned size of 3000
    // is written as 2048.
    const std::uint64_t slot = round_up(entry.compressed_size);
    const auto aligned = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.aligned_size, slot));
    layout.entries.push_back({&entry, end, slot, aligned});
    end += slot;
  }
  // Checked on the final end only; no placed offset is larger, so the 32-bit offset casts in
  // encode_table keep their value.
  if (end > std::numeric_limits<std::uint32_t>::max()) return Error("GRF archive too large");
  layout.table_offset = static_cast<std::uint32_t>(end);
  return layout;
}

Bytes encode_table(const Layout& layout) {
  Bytes table;
  // Each placeholder is named by a single NUL byte, and all its numbers are zero.
  for (std::size_t i = 0; i < placeholder_count; ++i) append_record(table, std::string_view("\0", 1), 0, 0, 0, 0, 0);
  for (const auto& placed : layout.entries) {
    const GrfEntry& e = *placed.entry;
    append_record(table, e.name, e.compressed_size, placed.aligned_size, e.real_size, e.flags,
                  static_cast<std::uint32_t>(placed.offset));
  }
  return table;
}

}  // namespace zu::grf_layout
