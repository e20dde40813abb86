/*
 * Writes a GRF archive to disk from a planned layout. The layout and the frame (header, compressed
 * table, trailer) are computed first. The bytes then go into a truncated new file, or through an
 * in-place rewrite when the target path is the archive's own source file. In both cases entries
 * with in-memory data are written from that data, and the rest are copied as stored bytes from the
 * source file.
 */
#include <fmt/format.h>

#include "grf/archive_writer.h"
#include "grf/source.h"
#include "grf/zlib_codec.h"
#include "zu/grf.h"
#include "zu/log.h"

namespace zu {
namespace {

Error file_error(const std::error_code& ec) { return Error(ec.message()); }

// The header records the table offset, the entry count and the archive version; the trailer
// repeats the table offset.
Result<GrfFrame> build_frame(const GrfArchive& archive, const grf_layout::Layout& layout) {
  ZU_TRY_ASSIGN(auto compressed, grf_zlib::deflate(grf_layout::encode_table(layout)));
  return GrfFrame{grf_layout::encode_header(layout.table_offset, static_cast<std::uint32_t>(layout.entries.size()),
                                            archive.version),
                  std::move(compressed), grf_layout::encode_trailer(layout.table_offset)};
}

// Opens `path` for an in-place rewrite when it is the very file the archive
// reads its entries from (by identity, not by name).
platform::File open_if_source(const GrfArchive& archive, const std::filesystem::path& path) {
  // Any failure here, including opening or the identity check, yields a closed File, so the caller
  // falls back to a fresh write.
  if (!archive.source) return {};
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read_write, ec);
  if (ec) return {};
  bool same = false;
  if (platform::same_file(file, archive.source->file, same) || !same) return {};
  return file;
}

}  // namespace

ByteView held_bytes(const grf_layout::Placement& placed) {
  const Bytes& data = *placed.entry->data;
  // Example: 100 bytes of data in a 64-byte slot give the first 64 bytes; 40 bytes in the same
  // slot give all 40.
  return ByteView(data).first(static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), placed.slot)));
}

Status write_fresh(const GrfArchive& archive, const grf_layout::Layout& layout, const GrfFrame& frame,
                   platform::File& out) {
  if (auto ec = out.write_all_at(0, std::as_bytes(std::span(frame.header)))) return file_error(ec);
  for (const auto& placed : layout.entries) {
    const GrfEntry& entry = *placed.entry;
    if (entry.data) {
      if (auto ec = out.write_all_at(placed.offset, std::as_bytes(held_bytes(placed)))) return file_error(ec);
      continue;
    }
    // An entry with neither in-memory data nor a source file has nothing to copy.
    if (!archive.source) return Error(fmt::format("GRF entry {} has no stored bytes", entry.name));
    if (auto ec = platform::copy_range(archive.source->file, entry.offset, out, placed.offset, entry.compressed_size)) {
      return file_error(ec);
    }
  }
  if (auto ec = out.write_all_at(layout.table_offset, std::as_bytes(std::span(frame.compressed_table)))) {
    return file_error(ec);
  }
  // The trailer follows the table directly, which matches how GrfFrame::file_size() sizes the
  // file.
  if (auto ec = out.write_all_at(layout.table_offset + frame.compressed_table.size(),
                                 std::as_bytes(std::span(frame.trailer)))) {
    return file_error(ec);
  }
  return ok();
}

Status write_archive(const GrfArchive& archive, const std::filesystem::path& path) {
  // Layout and frame are built before any file is opened, so a failure in either leaves the target
  // untouched.
  ZU_TRY_ASSIGN(const auto layout, grf_layout::plan_layout(archive));
  ZU_TRY_ASSIGN(const auto frame, build_frame(archive, layout));
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return file_error(ec);
  }
  if (auto same = open_if_source(archive, path); same.is_open()) {
    ZU_TRY(rewrite_in_place(archive, layout, frame, same, atomic_temp_path(path)));
    if (auto ec = same.close()) return file_error(ec);
    return ok();
  }
  std::error_code ec;
  auto out = platform::File::open(path, platform::OpenMode::write_truncate, ec);
  if (ec) return file_error(ec);
  ZU_TRY(write_fresh(archive, layout, frame, out));
  if (auto close_ec = out.close()) return file_error(close_ec);
  return ok();
}

// A default archive has no source, so this always takes the fresh-write path.
Status create_empty_archive(const std::filesystem::path& path) { return write_archive(GrfArchive{}, path); }

}  // namespace zu
