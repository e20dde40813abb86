// Parsing of the entry table: where each entry's names lie in the file and
// what its fixed fields say. Nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu {

struct TableEntry {
  std::size_t path_at = 0;  // offset of the path in the file
  std::size_t path_length = 0;
  std::uint8_t kind = 0;
  std::size_t grf_name_at = 0;
  std::size_t grf_name_length = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // within the decompressed blob
  Digest digest{};

  [[nodiscard]] std::string_view path(ByteView file) const { return text(file, path_at, path_length); }
  [[nodiscard]] std::string_view grf_name(ByteView file) const { return text(file, grf_name_at, grf_name_length); }

 private:
  static std::string_view text(ByteView file, std::size_t at, std::size_t length) {
    return {reinterpret_cast<const char*>(file.data() + at), length};
  }
};

// Reads `count` entries starting right after the header and ending no later
// than `table_end`, which the caller has checked against the file length.
// Errors: "truncated entry table", "truncated entry", "utf8 path" and
// "utf8 grf name" over the position of the bad byte.
Result<std::vector<TableEntry>> read_entry_table(ByteView file, std::uint32_t count, std::uint64_t table_end);

}  // namespace zu
