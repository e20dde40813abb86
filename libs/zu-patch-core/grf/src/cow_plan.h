// Planning a copy-on-write update of an archive: where the new entries go
// (into dead space no live byte uses, else after the archive's end), whether
// the result still fits the format's 32-bit offsets, and when an archive has
// gathered enough dead space to be worth compacting. Pure: sizes only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zu::grf_cow {

// A byte range of the archive file.
struct Extent {
  std::uint64_t offset;
  std::uint64_t length;
};

struct Placement {
  std::vector<std::uint64_t> offsets;  // of each new slot, in the order given
  std::uint64_t table_offset;          // after every slot and at or after `end`
};

// Places slots of `slots` bytes: each into the first gap of [data_begin,
// data_limit) that no `live` extent touches and that holds it whole, else
// back to back from `end` (the end of the current archive: its table and
// trailer are live until the header no longer names them). The new table
// goes after the last slot placed at the end, or at `end`.
Placement place_slots(std::vector<Extent> live, std::uint64_t data_begin, std::uint64_t data_limit, std::uint64_t end,
                      std::span<const std::uint64_t> slots);

enum class UpdateWay {
  copy_on_write,  // the new table offset fits the header's 32-bit field
  compact_first,  // it would not, but the compacted archive fits and the volume has room for it
  too_large,      // even the compacted archive would pass 4 GiB
  no_room,        // only a compaction would fit, and the volume has no room for it
};

// How an update may go, from the table offset copy-on-write would give, the
// size of the whole archive rewritten compactly with the change (header,
// slots, table, trailer; its table offset is that minus table and trailer,
// given apart) and the free bytes of the archive's volume.
UpdateWay choose_update_way(std::uint64_t cow_table_offset, std::uint64_t compact_table_offset,
                            std::uint64_t compact_size, std::uint64_t free_bytes);

// Whether an archive of `file_size` bytes whose compacted form would take
// `compact_size` holds dead space beyond a quarter of the file.
bool worth_compacting(std::uint64_t file_size, std::uint64_t compact_size);

// Whether a volume with `free_bytes` has room for a compacted copy of
// `compact_size` bytes beside the archive (with a margin for the file
// system's own blocks).
bool room_for_copy(std::uint64_t compact_size, std::uint64_t free_bytes);

}  // namespace zu::grf_cow
