/*
 * Walks the entry table after the header one variable-length entry at a time. For each entry it
 * records where the path and GRF name lie in the file, along with the kind, size, blob offset and
 * digest. Every read is checked against table_end, and both names must be strict UTF-8 before the
 * next entry is read.
 */
#include "entry_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "bundle_format.h"
#include "zu/platform/utf8.h"

namespace zu {
namespace {

using namespace bundle_format;

Status check_utf8(ByteView file, std::size_t at, std::size_t length, const char* what) {
  const std::string_view text(reinterpret_cast<const char*>(file.data() + at), length);
  if (const auto bad = platform::utf8_error_offset(text)) {
    return Error(fmt::format("invalid UTF-8 sequence at byte {}", *bad)).context(what);
  }
  return ok();
}

}  // namespace

Result<std::vector<TableEntry>> read_entry_table(ByteView file, std::uint32_t count, std::uint64_t table_end) {
  // The caller guarantees table_end <= file.size(), so every position below
  // that is compared against it stays inside the buffer.
  const auto end = static_cast<std::size_t>(table_end);
  // Written as length <= end - from rather than from + length <= end so that a huge length taken
  // from the file cannot wrap around; from <= end keeps the subtraction from underflowing.
  const auto fits = [end](std::size_t from, std::size_t length) { return from <= end && length <= end - from; };

  std::vector<TableEntry> entries;
  // A lying count must not reserve more than the table can hold.
  const std::size_t room = end > header_size ? (end - header_size) / entry_fixed_size : 0;
  // Every entry takes at least entry_fixed_size bytes, so a count far beyond what the table can
  // hold reserves no more than the table's room.
  entries.reserve(std::min<std::size_t>(count, room));

  std::size_t pos = header_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!fits(pos, 2)) return Error("truncated entry table");
    TableEntry e;
    e.path_length = load_le<std::uint16_t>(file.data() + pos);
    // This covers the fixed fields plus the path, so the kind and GRF name length bytes read next
    // are inside the table; a second check adds the GRF name once its length is known.
    if (!fits(pos, entry_fixed_size + e.path_length)) return Error("truncated entry");
    e.path_at = pos + 2;
    ZU_TRY(check_utf8(file, e.path_at, e.path_length, "utf8 path"));

    std::size_t at = e.path_at + e.path_length;
    e.kind = file[at];
    e.grf_name_length = file[at + 1];
    if (!fits(pos, entry_fixed_size + e.path_length + e.grf_name_length)) return Error("truncated entry");
    e.grf_name_at = at + 2;
    ZU_TRY(check_utf8(file, e.grf_name_at, e.grf_name_length, "utf8 grf name"));

    at = e.grf_name_at + e.grf_name_length;
    e.size = load_le<std::uint64_t>(file.data() + at);
    e.offset = load_le<std::uint64_t>(file.data() + at + 16);  // after the reserved 8 bytes
    std::copy_n(file.data() + at + 24, e.digest.size(), e.digest.begin());
    // pos moves to the next entry's length field; an entry with a 5-byte path and no GRF name ends
    // entry_fixed_size + 5 bytes after it began.
    pos = at + 24 + e.digest.size();
    entries.push_back(e);
  }
  return entries;
}

}  // namespace zu
