// Byte-level bundle fixtures: header fields, table entries and zstd frames
// written by hand, so that each test can break exactly one thing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/hash.h"
#include "zu/signature.h"

namespace zu::test {

inline void put_le(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
inline void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// One table entry as stored. The length fields follow the texts unless
// overridden.
struct CraftedEntry {
  std::string path;
  std::uint8_t kind = 0;
  std::string grf_name;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  Digest digest{};

  [[nodiscard]] Bytes encode() const {
    Bytes out;
    put_le(out, path.size(), 2);
    append(out, path);
    out.push_back(kind);
    out.push_back(static_cast<std::uint8_t>(grf_name.size()));
    append(out, grf_name);
    put_le(out, size, 8);
    put_le(out, 0xDEADBEEFCAFEF00D, 8);  // reserved: must be ignored
    put_le(out, offset, 8);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
  }
};

// An entry whose size and digest describe `content` at `offset`.
inline CraftedEntry entry_for(std::string path, std::string_view content, std::uint64_t offset = 0) {
  CraftedEntry e;
  e.path = std::move(path);
  e.size = content.size();
  e.offset = offset;
  e.digest = blake3(as_bytes(content));
  return e;
}

// A zstd frame holding `content` in one raw block, with its size declared.
inline Bytes raw_frame(std::string_view content) {
  Bytes out = {0x28, 0xB5, 0x2F, 0xFD};
  if (content.size() <= 255) {
    out.push_back(0x20);  // single segment, 1-byte content size
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0xA0);  // single segment, 4-byte content size
    put_le(out, content.size(), 4);
  }
  put_le(out, (content.size() << 3) | 1u, 3);  // last block, raw
  append(out, content);
  return out;
}

// A zstd frame of `blocks` RLE blocks of `block_size` copies of `byte` (at
// most 128 KiB each), declaring `declared` as its content size, or no size.
inline Bytes rle_frame(std::uint8_t byte, std::size_t blocks, std::size_t block_size,
                       std::optional<std::uint32_t> declared) {
  Bytes out = {0x28, 0xB5, 0x2F, 0xFD};
  if (declared) {
    out.push_back(0x80);  // 4-byte content size, with a window descriptor
    out.push_back(0x38);  // window of 128 KiB
    put_le(out, *declared, 4);
  } else {
    out.push_back(0x00);
    out.push_back(0x38);
  }
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::uint32_t last = i + 1 == blocks ? 1u : 0u;
    put_le(out, (block_size << 3) | (1u << 1) | last, 3);  // RLE block
    out.push_back(byte);
  }
  return out;
}

inline SigningSeed test_seed() {
  SigningSeed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return seed;
}

// A whole bundle file. Header fields default to what the parts say.
struct CraftedBundle {
  std::uint16_t version = 1;
  std::uint8_t flags = 0;
  std::optional<std::uint32_t> entry_count;
  std::optional<std::uint64_t> table_end;
  std::optional<std::uint64_t> blob_length;
  std::vector<CraftedEntry> entries;
  Bytes table_tail;  // after the last entry, before the blob
  Bytes blob;
  Bytes trailer;  // after the blob, before the signature
  bool sign = false;

  [[nodiscard]] Bytes build() const {
    Bytes table;
    for (const auto& e : entries) append(table, e.encode());
    append(table, table_tail);
    Bytes out = {'Z', 'U', 'P', 'A', 'T', 'C', 'H', 0x01};
    put_le(out, version, 2);
    out.push_back(sign ? static_cast<std::uint8_t>(flags | 0x02) : flags);
    out.push_back(0xEE);  // reserved: must be ignored
    put_le(out, entry_count.value_or(static_cast<std::uint32_t>(entries.size())), 4);
    put_le(out, table_end.value_or(32 + table.size()), 8);
    put_le(out, blob_length.value_or(blob.size()), 8);
    append(out, table);
    append(out, blob);
    append(out, trailer);
    if (sign) {
      const Signature s = sign_ed25519(test_seed(), out);
      out.insert(out.end(), s.begin(), s.end());
    }
    return out;
  }
};

// The bundle most cases start from: one loose file "a.txt" holding
// "hello world" in a single raw frame.
inline CraftedBundle hello_bundle() {
  CraftedBundle b;
  b.entries = {entry_for("a.txt", "hello world")};
  b.blob = raw_frame("hello world");
  return b;
}

inline std::string text_of(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace zu::test
