#include <fmt/format.h>

#include <future>

#include "archive_writer.h"
#include "file_error.h"
#include "leftover.h"
#include "source.h"
#include "zlib_codec.h"
#include "zu/file_in_use.h"
#include "zu/grf.h"
#include "zu/log.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

// Either policy: without a thread to spare, the table is compressed when it
// is needed.
GrfFrame build_frame(const GrfArchive& archive, const grf_layout::Layout& layout) {
  return GrfFrame{grf_layout::encode_header(layout.table_offset, static_cast<std::uint32_t>(layout.entries.size()),
                                            archive.version),
                  grf_layout::encode_trailer(layout.table_offset),
                  std::async(std::launch::async | std::launch::deferred,
                             [&layout] { return grf_zlib::deflate(grf_layout::encode_table(layout)); })};
}

// Opens `path` for an in-place rewrite when it is the very file the archive
// reads its entries from (by identity, not by name); an unopened File when it
// is another file or none. When that cannot be told, the rewrite fails:
// truncating `path` could destroy the bytes it is about to copy.
Result<platform::File> open_if_source(const GrfArchive& archive, const std::filesystem::path& path) {
  if (!archive.source) return platform::File{};
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read_write, ec);
  if (ec) {
    std::error_code exists_ec;
    const bool exists = platform::file_system::exists(path, exists_ec);
    if (!exists_ec && !exists) return platform::File{};  // a new file cannot be the source
    return file_error_naming_holders(path, ec);          // the file system's error, as writing it would give
  }
  bool same = false;
  if (auto same_ec = platform::same_file(file, archive.source->file, same)) {
    return Error(same_ec.message())
        .context(fmt::format("cannot tell whether {} is the archive being rewritten", platform::path_to_utf8(path)));
  }
  if (!same) return platform::File{};
  return file;
}

}  // namespace

ByteView held_bytes(const grf_layout::Placement& placed) {
  const Bytes& data = *placed.entry->data;
  return ByteView(data).first(static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), placed.slot)));
}

Result<std::uint64_t> write_table_and_trailer(const grf_layout::Layout& layout, GrfFrame& frame, platform::File& out) {
  ZU_TRY_ASSIGN(const Bytes table, frame.compressed_table.get());
  if (auto ec = out.write_all_at(layout.table_offset, std::as_bytes(std::span(table)))) return file_error(ec);
  const std::uint64_t trailer_at = std::uint64_t{layout.table_offset} + table.size();
  if (auto ec = out.write_all_at(trailer_at, std::as_bytes(std::span(frame.trailer)))) return file_error(ec);
  return trailer_at + frame.trailer.size();
}

Status write_fresh(const GrfArchive& archive, const grf_layout::Layout& layout, GrfFrame& frame, platform::File& out) {
  if (auto ec = out.write_all_at(0, std::as_bytes(std::span(frame.header)))) return file_error(ec);
  for (const auto& placed : layout.entries) {
    const GrfEntry& entry = *placed.entry;
    if (entry.data) {
      const ByteView held = held_bytes(placed);
      if (auto ec = out.write_all_at(placed.offset, std::as_bytes(held))) return file_error(ec);
      out.start_writeback(placed.offset, held.size());
      continue;
    }
    if (!archive.source) return Error(fmt::format("GRF entry {} has no stored bytes", entry.name));
    if (auto ec = platform::copy_range(archive.source->file, entry.offset, out, placed.offset, entry.compressed_size)) {
      return file_error(ec);
    }
    out.start_writeback(placed.offset, entry.compressed_size);
  }
  ZU_TRY(write_table_and_trailer(layout, frame, out));
  return ok();
}

Status write_archive(const GrfArchive& archive, const std::filesystem::path& path) {
  ZU_TRY_ASSIGN(const auto layout, grf_layout::plan_layout(archive));
  auto frame = build_frame(archive, layout);
  if (path.has_parent_path()) {
    std::error_code ec;
    platform::file_system::create_directories(path.parent_path(), ec);
    if (ec) return file_error(ec);
  }
  // Both ways flush the archive before returning, so that an atomic rename
  // or a recorded state never names content that a power cut could lose.
  ZU_TRY_ASSIGN(auto same, open_if_source(archive, path));
  if (same.is_open()) {
    ZU_TRY(rewrite_in_place(archive, layout, frame, same, atomic_temp_path(path)));
    if (auto ec = same.flush()) return file_error(ec);
    if (auto ec = same.close()) return file_error(ec);
    return ok();
  }
  std::error_code ec;
  auto out = platform::File::open(path, platform::OpenMode::write_truncate, ec);
  if (ec) return file_error(ec);
  ZU_TRY(write_fresh(archive, layout, frame, out));
  if (auto flush_ec = out.flush()) return file_error(flush_ec);
  if (auto close_ec = out.close()) return file_error(close_ec);
  return ok();
}

Status create_empty_archive(const std::filesystem::path& path) {
  remove_cut_short_copy(path);
  return write_archive(GrfArchive{}, path);
}

}  // namespace zu
