// The two ways write_archive() puts bytes on disk: into a fresh file, or
// into the very file the entries are read from.
#pragma once

#include <filesystem>

#include "grf/layout.h"
#include "zu/error.h"
#include "zu/grf.h"
#include "zu/platform/file.h"

namespace zu {

// What every rewrite writes besides the entries.
struct GrfFrame {
  std::array<std::uint8_t, grf_layout::header_size> header;
  Bytes compressed_table;
  std::array<std::uint8_t, grf_layout::trailer_size> trailer;

  [[nodiscard]] std::uint64_t file_size(const grf_layout::Layout& layout) const {
    return std::uint64_t{layout.table_offset} + compressed_table.size() + trailer.size();
  }
};

// The bytes of an in-memory entry that the data area holds: its data cut to
// the slot (the rest of the slot is zero).
ByteView held_bytes(const grf_layout::Placement& placed);

// Writes into `out`, which was just created or truncated: gaps are left to
// read as zero bytes.
Status write_fresh(const GrfArchive& archive, const grf_layout::Layout& layout, const GrfFrame& frame,
                   platform::File& out);

// Rewrites `file`, the archive's own source file opened for reading and
// writing, so that it ends up byte for byte as write_fresh() would leave a
// new file. `scratch` is used only when the kept entries cannot be moved
// inside the file safely.
Status rewrite_in_place(const GrfArchive& archive, const grf_layout::Layout& layout, const GrfFrame& frame,
                        platform::File& file, const std::filesystem::path& scratch);

}  // namespace zu
