/*
 * Plans a copy-on-write update from sizes alone: gaps_between turns live extents into free gaps,
 * place_slots fills those first-fit or appends past the end, and the three deciders choose between
 * copy-on-write, compacting first, or refusing.
 */
#include "cow_plan.h"

#include <algorithm>
#include <limits>

namespace zu::grf_cow {
namespace {

constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();
// Room kept free beside a compacted copy: metadata and rounding of the file
// system, and what other programs write meanwhile.
constexpr std::uint64_t copy_margin = std::uint64_t{16} << 20;

// The gaps between the live extents inside [begin, limit), in file order.
std::vector<Extent> gaps_between(std::vector<Extent> live, std::uint64_t begin, std::uint64_t limit) {
  std::sort(live.begin(), live.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
  std::vector<Extent> gaps;
  std::uint64_t at = begin;
  for (const auto& e : live) {
    if (e.length == 0) continue;
    // Gaps are clipped to limit: at=100, next extent at 300 gives gap {100, 200}.
    if (e.offset > at && at < limit) gaps.push_back({at, std::min(e.offset, limit) - at});
    // Taking the max keeps overlapping or nested extents from moving `at` backwards; sorting first
    // makes one pass enough.
    at = std::max(at, e.offset + e.length);
  }
  if (at < limit) gaps.push_back({at, limit - at});
  return gaps;
}

}  // namespace

Placement place_slots(std::vector<Extent> live, std::uint64_t data_begin, std::uint64_t data_limit, std::uint64_t end,
                      std::span<const std::uint64_t> slots) {
  std::vector<Extent> gaps = gaps_between(std::move(live), data_begin, data_limit);
  Placement placement{{}, end};
  placement.offsets.reserve(slots.size());
  for (const std::uint64_t slot : slots) {
    // A zero-byte slot skips the search and takes the current end without advancing it.
    auto gap = slot == 0 ? gaps.end()
                         : std::find_if(gaps.begin(), gaps.end(), [&](const Extent& g) { return g.length >= slot; });
    if (gap == gaps.end()) {
      placement.offsets.push_back(placement.table_offset);
      placement.table_offset += slot;
      continue;
    }
    placement.offsets.push_back(gap->offset);
    // The gap shrinks from its front, so later slots fitting the rest pack right after.
    gap->offset += slot;
    gap->length -= slot;
  }
  return placement;
}

UpdateWay choose_update_way(std::uint64_t cow_table_offset, std::uint64_t compact_table_offset,
                            std::uint64_t compact_size, std::uint64_t free_bytes) {
  if (cow_table_offset <= u32_max) return UpdateWay::copy_on_write;
  // Compacting helps only if the compacted table offset still fits 32 bits.
  if (compact_table_offset > u32_max) return UpdateWay::too_large;
  return room_for_copy(compact_size, free_bytes) ? UpdateWay::compact_first : UpdateWay::no_room;
}

bool worth_compacting(std::uint64_t file_size, std::uint64_t compact_size) {
  // File 1000, compact 700: dead 300 exceeds 250, so true.
  const std::uint64_t dead = file_size > compact_size ? file_size - compact_size : 0;
  return dead > file_size / 4;
}

bool room_for_copy(std::uint64_t compact_size, std::uint64_t free_bytes) {
  // The first test keeps the subtraction from wrapping.
  return free_bytes >= compact_size && free_bytes - compact_size >= copy_margin;
}

}  // namespace zu::grf_cow
