// The two ways write_archive() puts bytes on disk: into a fresh file, or
// into the very file the entries are read from.
#pragma once

#include <filesystem>
#include <future>

#include "layout.h"
#include "zu/error.h"
#include "zu/grf.h"
#include "zu/platform/file.h"

namespace zu {

// What every rewrite writes besides the entries. The table is compressed on
// another thread while the entries' bytes are copied (it only goes in after
// them); its destructor waits for that thread.
struct GrfFrame {
  std::array<std::uint8_t, grf_layout::header_size> header;
  std::array<std::uint8_t, grf_layout::trailer_size> trailer;
  std::future<Result<Bytes>> compressed_table;
};

// Writes the compressed table and the trailer after the data area and
// returns the file's length.
Result<std::uint64_t> write_table_and_trailer(const grf_layout::Layout& layout, GrfFrame& frame, platform::File& out);

// The bytes of an in-memory entry that the data area holds: its data cut to
// the slot (the rest of the slot is zero).
ByteView held_bytes(const grf_layout::Placement& placed);

// Writes into `out`, which was just created or truncated: gaps are left to
// read as zero bytes.
Status write_fresh(const GrfArchive& archive, const grf_layout::Layout& layout, GrfFrame& frame, platform::File& out);

// Rewrites `file`, the archive's own source file opened for reading and
// writing, so that it ends up byte for byte as write_fresh() would leave a
// new file. `scratch` is used only when the kept entries cannot be moved
// inside the file safely.
Status rewrite_in_place(const GrfArchive& archive, const grf_layout::Layout& layout, GrfFrame& frame,
                        platform::File& file, const std::filesystem::path& scratch);

}  // namespace zu
