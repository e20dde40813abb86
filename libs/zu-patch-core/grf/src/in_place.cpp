// In-place rewrite: the archive keeps its identity (the same file, not a new
// one renamed over it). Kept entries move inside the file in an order that
// never overwrites bytes still to be read; then the new entries, the zero
// padding, the header, the table and the trailer are written and the file
// is cut to its new length. Every piece written is handed to the disk at
// once, so that the flush which ends the rewrite does not find the whole
// file still to write: the disk works while the rest moves.
#include <algorithm>
#include <array>
#include <cstring>

#include "archive_writer.h"
#include "file_error.h"
#include "move_plan.h"
#include "source.h"
#include "zu/log.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

constexpr std::uint64_t buffer_size = std::uint64_t{8} << 20;
// Shifts at least this long move in kernel-side copies of non-overlapping
// pieces; shorter ones go through a buffer.
constexpr std::uint64_t kernel_copy_min_shift = std::uint64_t{64} << 10;
constexpr std::uint64_t kernel_copy_max_piece = std::uint64_t{64} << 20;

// memmove inside one file: pieces are taken from the end when the bytes
// move towards the end, so no piece overwrites bytes not yet read.
Status move_within(platform::File& file, const GrfMove& move, Bytes& buffer) {
  const std::uint64_t shift = move.to > move.from ? move.to - move.from : move.from - move.to;
  const bool kernel = shift >= kernel_copy_min_shift;
  const std::uint64_t piece = kernel ? std::min(shift, kernel_copy_max_piece) : buffer_size;
  const bool backwards = move.to > move.from;
  for (std::uint64_t done = 0; done < move.length;) {
    const std::uint64_t n = std::min(piece, move.length - done);
    const std::uint64_t at = backwards ? move.length - done - n : done;
    if (kernel) {
      if (auto ec = platform::copy_range(file, move.from + at, file, move.to + at, n)) return file_error(ec);
    } else {
      if (buffer.size() < n) buffer.resize(static_cast<std::size_t>(n));
      const auto part = std::as_writable_bytes(std::span(buffer.data(), static_cast<std::size_t>(n)));
      if (auto ec = file.read_exact_at(move.from + at, part)) return file_error(ec);
      if (auto ec = file.write_all_at(move.to + at, part)) return file_error(ec);
    }
    file.start_writeback(move.to + at, n);
    done += n;
  }
  return ok();
}

// Removes the scratch file when the rewrite is over, whatever happened.
struct ScratchFile {
  std::filesystem::path path;
  ~ScratchFile() {
    std::error_code ignored;
    platform::file_system::remove(path, ignored);
  }
};

// Fallback for layouts the planner cannot order (entries out of order or
// overlapping): the bytes to move go to a scratch file first, then back.
Status move_through_scratch(platform::File& file, const std::vector<GrfMove>& moves,
                            const std::filesystem::path& scratch_path) {
  ScratchFile scratch{scratch_path};
  std::error_code ec;
  auto out = platform::File::open(scratch_path, platform::OpenMode::write_truncate, ec);
  if (ec) return file_error(ec);
  std::uint64_t staged = 0;
  for (const auto& m : moves) {
    if (auto copy_ec = platform::copy_range(file, m.from, out, staged, m.length)) return file_error(copy_ec);
    staged += m.length;
  }
  if (auto close_ec = out.close()) return file_error(close_ec);
  auto in = platform::File::open(scratch_path, platform::OpenMode::read, ec);
  if (ec) return file_error(ec);
  staged = 0;
  for (const auto& m : moves) {
    if (auto copy_ec = platform::copy_range(in, staged, file, m.to, m.length)) return file_error(copy_ec);
    staged += m.length;
  }
  return ok();
}

// Makes a padding range zero. Padding that already is (as in every archive
// this writer made) is only read: a small read costs far less than a small
// write, and an in-place rewrite has one padding range per entry.
Status ensure_zeros(platform::File& file, std::uint64_t offset, std::uint64_t length) {
  static constexpr std::array<std::byte, 4096> zeros{};
  std::array<std::byte, 4096> current{};
  while (length > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, zeros.size()));
    std::size_t got = 0;
    if (auto ec = file.read_at(offset, std::span(current.data(), n), got)) return file_error(ec);
    if (got != n || std::memcmp(current.data(), zeros.data(), n) != 0) {
      if (auto ec = file.write_all_at(offset, std::span(zeros.data(), n))) return file_error(ec);
    }
    offset += n;
    length -= n;
  }
  return ok();
}

}  // namespace

Status rewrite_in_place(const GrfArchive& archive, const grf_layout::Layout& layout, GrfFrame& frame,
                        platform::File& file, const std::filesystem::path& scratch) {
  std::vector<GrfMove> moves;
  for (const auto& placed : layout.entries) {
    if (!placed.entry->data) {
      moves.push_back({placed.entry->offset, placed.offset, placed.entry->compressed_size, placed.slot});
    }
  }
  auto logger = log::get("zu_patch_core::grf");
  if (auto plan = order_moves(moves)) {
    Bytes buffer;
    std::uint64_t moved = 0;
    for (const auto& m : *plan) {
      ZU_TRY(move_within(file, m, buffer));
      moved += m.length;
    }
    logger->debug("rewrote {} in place: {} bytes moved", platform::path_to_utf8(archive.source->path), moved);
  } else {
    std::erase_if(moves, [](const GrfMove& m) { return m.from == m.to; });
    logger->debug("rewriting {} in place through {}", platform::path_to_utf8(archive.source->path),
                  platform::path_to_utf8(scratch));
    ZU_TRY(move_through_scratch(file, moves, scratch));
  }

  // Every read is done: now the new entries, padding and frame.
  for (const auto& placed : layout.entries) {
    std::uint64_t written = placed.entry->compressed_size;
    if (placed.entry->data) {
      const ByteView held = held_bytes(placed);
      if (auto ec = file.write_all_at(placed.offset, std::as_bytes(held))) return file_error(ec);
      file.start_writeback(placed.offset, held.size());
      written = held.size();
    }
    if (written < placed.slot) ZU_TRY(ensure_zeros(file, placed.offset + written, placed.slot - written));
  }
  if (auto ec = file.write_all_at(0, std::as_bytes(std::span(frame.header)))) return file_error(ec);
  ZU_TRY_ASSIGN(const std::uint64_t size, write_table_and_trailer(layout, frame, file));
  if (auto ec = file.truncate(size)) return file_error(ec);
  return ok();
}

}  // namespace zu
