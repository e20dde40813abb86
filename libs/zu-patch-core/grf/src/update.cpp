// Copy-on-write updates of an existing archive, and compaction.
//
// An update never overwrites a byte the archive's header reaches: the new
// and replaced entries go into dead space or after the end, then the new
// table and trailer after them; once those are on stable storage one small
// write switches the header's table offset and count to them, and a second
// flush makes the switch stable. At every moment the file reads as the old
// archive or as the new one.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "archive_writer.h"
#include "cow_plan.h"
#include "cow_writer.h"
#include "file_error.h"
#include "layout.h"
#include "leftover.h"
#include "source.h"
#include "zlib_codec.h"
#include "zu/file_in_use.h"
#include "zu/grf.h"
#include "zu/log.h"
#include "zu/platform/disk_space.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

// The header's table offset and count field: bytes 20..31, one write.
constexpr std::size_t switch_begin = 20;
constexpr std::size_t switch_end = 32;

std::string utf8(const std::filesystem::path& path) { return platform::path_to_utf8(path); }

std::uint64_t slot_of(const GrfEntry& entry) { return grf_layout::round_up(entry.compressed_size); }

// The end of the archive the header names: its trailer's end when the
// eight bytes after the table's stream are that trailer (as in every
// archive this writer made), else the file's end (nothing after the
// table is known to be free).
Result<std::uint64_t> named_end(const GrfSource& source) {
  const auto expected = grf_layout::encode_trailer(source.table_offset);
  if (source.table_end + expected.size() > source.size) return source.size;
  std::array<std::uint8_t, grf_layout::trailer_size> found{};
  ZU_TRY(source.read(source.table_end, found));
  return found == expected ? source.table_end + found.size() : source.size;
}

// The bytes of the current archive that must stay as they are until the
// header no longer names them: the header, every entry (replaced ones
// included: they are the old archive's until the switch) and the table.
std::vector<grf_cow::Extent> live_extents(const GrfArchive& archive, std::uint64_t end) {
  std::vector<grf_cow::Extent> live;
  live.reserve(archive.entries.size() + 2);
  live.push_back({0, grf_layout::header_size});
  for (const auto& [name, entry] : archive.entries) {
    live.push_back({entry.offset, std::max(entry.compressed_size, entry.aligned_size)});
  }
  live.push_back({archive.source->table_offset, end - archive.source->table_offset});
  return live;
}

// The size of the archive written compactly (write_archive()'s layout) with a table
// of `table_size` bytes, and that layout's table offset.
struct CompactSize {
  std::uint64_t table_offset;
  std::uint64_t file_size;
};
CompactSize compact_size(const std::map<std::string, GrfEntry>& entries, std::uint64_t table_size) {
  std::uint64_t end = grf_layout::header_size;
  for (const auto& [name, entry] : entries) end += slot_of(entry);
  return {end, end + table_size + grf_layout::trailer_size};
}

// Opens `path` for writing, refusing a file that is not the one the archive
// was read from (renamed over meanwhile): its offsets would mean nothing.
Result<platform::File> open_same_file(const GrfArchive& archive, const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read_write, ec);
  if (ec) return file_error_naming_holders(path, ec);
  bool same = false;
  if (auto same_ec = platform::same_file(file, archive.source->file, same)) return file_error(same_ec);
  if (!same) return Error(fmt::format("{} changed while it was being updated", utf8(path)));
  return file;
}

// Writes `archive` whole in write_archive()'s layout to the temporary file and renames
// it over `path`. A failure removes the temporary file and leaves `path` as
// it was.
Status replace_with_compacted(GrfArchive archive, const std::filesystem::path& path) {
  const auto tmp = atomic_temp_path(path);
  auto written = write_archive(archive, tmp);
  archive.source.reset();  // close the old file before it is replaced
  if (written.ok()) {
    if (auto ec = platform::replace_file(tmp, path)) written = file_error_naming_holders(path, ec);
  }
  if (!written.ok()) {
    std::error_code ignored;
    platform::file_system::remove(tmp, ignored);
  }
  return written;
}

std::uint64_t free_bytes_beside(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::uint64_t free_bytes = 0;
  if (platform::free_disk_space(folder, free_bytes)) return 0;
  return free_bytes;
}

struct Applied {
  std::size_t count = 0;
  Status stopped;
  std::vector<std::string> names;  // of the entries put, without repeats
};

// Puts the made entries into the index in order; the first that failed to
// be made stops there.
Applied apply_made(GrfArchive& archive, std::vector<Result<GrfEntry>>& made) {
  Applied applied;
  std::unordered_set<std::string> seen;
  for (auto& m : made) {
    if (!m.ok()) {
      applied.stopped = std::move(m).error();
      break;
    }
    const std::string name = m->name;
    if (seen.insert(name).second) applied.names.push_back(name);
    archive.entries.insert_or_assign(name, std::move(*m));
    ++applied.count;
  }
  return applied;
}

// The switch: the current header with the new table offset and count, as
// the bytes [switch_begin, switch_end) to write over it.
Result<std::array<std::uint8_t, switch_end - switch_begin>> switched_header(const GrfSource& source,
                                                                            std::uint32_t table_offset,
                                                                            std::uint32_t count) {
  std::array<std::uint8_t, grf_layout::header_size> current{};
  ZU_TRY(source.read(0, current));
  const auto fresh = grf_layout::encode_header(table_offset, count, 0);
  std::array<std::uint8_t, switch_end - switch_begin> out{};
  std::memcpy(out.data(), current.data() + switch_begin, out.size());
  std::memcpy(out.data(), fresh.data() + 20, 4);      // table offset
  std::memcpy(out.data() + 8, fresh.data() + 28, 4);  // count field
  return out;
}

// Everything before the switch: the cut, the new entries, the table and
// trailer, the first flush. The header still names the old table.
Status write_before_switch(const GrfArchive& archive, const grf_layout::Layout& layout, const Bytes& table,
                           const std::vector<const grf_layout::Placement*>& fresh, std::uint64_t end, GrfFileOps& ops) {
  // Bytes an update cut short left after the trailer: no archive uses them.
  if (archive.source->size > end) {
    if (auto ec = ops.truncate(end)) return file_error(ec);
  }
  for (const auto* placed : fresh) {
    const ByteView held = held_bytes(*placed);
    if (held.empty()) continue;
    if (auto ec = ops.write_at(placed->offset, held)) return file_error(ec);
  }
  if (auto ec = ops.write_at(layout.table_offset, table)) return file_error(ec);
  const auto trailer = grf_layout::encode_trailer(layout.table_offset);
  if (auto ec = ops.write_at(std::uint64_t{layout.table_offset} + table.size(), trailer)) return file_error(ec);
  if (auto ec = ops.flush()) return file_error(ec);
  return ok();
}

// The writes of a copy-on-write update, in their order.
Status write_copy_on_write(const GrfArchive& archive, const grf_layout::Layout& layout, const Bytes& table,
                           const std::vector<const grf_layout::Placement*>& fresh, std::uint64_t end, GrfFileOps& ops) {
  if (auto before = write_before_switch(archive, layout, table, fresh, end, ops); !before.ok()) {
    // The header was not touched: what was appended belongs to no archive.
    // Giving it back at once matters on a full disk; when it cannot be, the
    // next update cuts it.
    (void)ops.truncate(end);
    return before;
  }
  // From here on the header may name the new table: nothing is taken back.
  ZU_TRY_ASSIGN(const auto header, switched_header(*archive.source, layout.table_offset,
                                                   static_cast<std::uint32_t>(layout.entries.size())));
  if (auto ec = ops.write_at(switch_begin, header)) return file_error(ec);
  if (auto ec = ops.flush()) return file_error(ec);
  return ok();
}

}  // namespace

GrfPutResult update_made_entries_with(const std::filesystem::path& path, std::vector<Result<GrfEntry>> made,
                                      bool atomic, const GrfFileOpsFactory& wrap) {
  if (made.empty()) return {};
  std::error_code status_ec;
  const auto status = platform::file_system::status(path, status_ec);
  // A new archive, or an atomic update, is written whole in write_archive()'s layout.
  if (atomic || status_ec || status.type() == std::filesystem::file_type::not_found) {
    return put_made_entries(path, std::move(made), atomic);
  }
  auto opened = open_archive(path);
  if (!opened.ok()) return {0, std::move(opened).error()};
  GrfArchive archive = std::move(opened).value();
  remove_cut_short_copy(path);
  auto end_or = named_end(*archive.source);
  if (!end_or.ok()) return {0, std::move(end_or).error()};
  const std::uint64_t end = *end_or;
  // Taken before the change: every current entry stays live until the switch.
  auto live = live_extents(archive, end);

  Applied applied = apply_made(archive, made);
  if (applied.count == 0) return {0, std::move(applied.stopped)};

  // Place the new slots, then describe every entry where it now lies.
  std::vector<std::uint64_t> slots;
  slots.reserve(applied.names.size());
  for (const auto& name : applied.names) slots.push_back(slot_of(archive.entries.at(name)));
  const auto placement =
      grf_cow::place_slots(std::move(live), grf_layout::header_size, archive.source->table_offset, end, slots);
  std::map<std::string, std::uint64_t> new_offsets;
  for (std::size_t i = 0; i < applied.names.size(); ++i) new_offsets[applied.names[i]] = placement.offsets[i];

  grf_layout::Layout layout{};
  layout.entries.reserve(archive.entries.size());
  std::vector<std::size_t> fresh_index;
  for (const auto& [name, entry] : archive.entries) {
    const auto placed = new_offsets.find(name);
    if (placed == new_offsets.end()) {
      layout.entries.push_back({&entry, entry.offset, slot_of(entry), entry.aligned_size});
      continue;
    }
    const std::uint64_t slot = slot_of(entry);
    const auto aligned = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.aligned_size, slot));
    fresh_index.push_back(layout.entries.size());
    layout.entries.push_back({&entry, placed->second, slot, aligned});
  }
  const bool fits = placement.table_offset <= std::numeric_limits<std::uint32_t>::max();
  layout.table_offset = fits ? static_cast<std::uint32_t>(placement.table_offset) : 0;
  auto table = grf_zlib::deflate(grf_layout::encode_table(layout));
  if (!table.ok()) return {0, std::move(table).error()};

  const CompactSize compact = compact_size(archive.entries, table->size());
  const std::uint64_t free_bytes = fits ? 0 : free_bytes_beside(path);
  auto logger = log::get("zu_patch_core::grf");
  switch (grf_cow::choose_update_way(placement.table_offset, compact.table_offset, compact.file_size, free_bytes)) {
    case grf_cow::UpdateWay::copy_on_write: break;
    case grf_cow::UpdateWay::compact_first: {
      logger->info("{}: compacted with its update, which would pass the format's 4 GiB otherwise", utf8(path));
      if (auto written = replace_with_compacted(std::move(archive), path); !written.ok()) {
        return {0, std::move(written).error()};
      }
      return {applied.count, std::move(applied.stopped)};
    }
    case grf_cow::UpdateWay::too_large:
      return {0, Error(fmt::format("GRF archive too large: {} would pass 4 GiB even compacted", utf8(path)))};
    case grf_cow::UpdateWay::no_room:
      return {0, Error(fmt::format("GRF archive too large: {} would pass 4 GiB unless compacted, and its volume has "
                                   "{} bytes free of the {} a compacted copy needs",
                                   utf8(path), free_bytes, compact.file_size))};
  }

  std::vector<const grf_layout::Placement*> fresh;
  fresh.reserve(fresh_index.size());
  for (const auto i : fresh_index) fresh.push_back(&layout.entries[i]);
  auto file = open_same_file(archive, path);
  if (!file.ok()) return {0, std::move(file).error()};
  const auto ops = wrap(*file);
  if (auto written = write_copy_on_write(archive, layout, *table, fresh, end, *ops); !written.ok()) {
    return {0, std::move(written).error()};
  }
  if (auto ec = file->close()) return {0, file_error(ec)};
  logger->debug("{}: {} of {} entries put copy-on-write, table at {}, {} entries in the archive", utf8(path),
                applied.count, made.size(), layout.table_offset, layout.entries.size());
  return {applied.count, std::move(applied.stopped)};
}

GrfPutResult update_made_entries(const std::filesystem::path& path, std::vector<Result<GrfEntry>> made, bool atomic) {
  return update_made_entries_with(path, std::move(made), atomic,
                                  [](platform::File& file) { return std::make_unique<PlainGrfFileOps>(file); });
}

Status compact_archive(const std::filesystem::path& path) {
  ZU_TRY_ASSIGN(auto archive, open_archive(path));
  return replace_with_compacted(std::move(archive), path);
}

void compact_if_worthwhile(const std::filesystem::path& path) {
  auto logger = log::get("zu_patch_core::grf");
  auto archive = open_archive(path);
  if (!archive.ok()) {
    logger->warn("{} not compacted: {}", utf8(path), archive.error().render());
    return;
  }
  const GrfSource& source = *archive->source;
  const CompactSize compact = compact_size(archive->entries, source.table_end - source.table_offset);
  if (!grf_cow::worth_compacting(source.size, compact.file_size)) return;
  const std::uint64_t free_bytes = free_bytes_beside(path);
  if (!grf_cow::room_for_copy(compact.file_size, free_bytes)) {
    logger->warn(
        "{} not compacted: {} of its {} bytes are dead space, but its volume has {} bytes free of the {} "
        "a compacted copy needs; it stays valid as it is",
        utf8(path), source.size - compact.file_size, source.size, free_bytes, compact.file_size);
    return;
  }
  const std::uint64_t before = source.size;
  if (auto compacted = replace_with_compacted(std::move(archive).value(), path); !compacted.ok()) {
    logger->warn("{} not compacted ({}); it stays valid as it is", utf8(path), compacted.error().render());
    return;
  }
  logger->info("{} compacted: {} bytes before, about {} after", utf8(path), before, compact.file_size);
}

}  // namespace zu
