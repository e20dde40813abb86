// Planning an in-place rewrite: the kept entries' stored bytes move from
// their old offsets to their new ones inside the same file. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zu {

struct GrfMove {
  std::uint64_t from;
  std::uint64_t to;
  std::uint64_t length;  // bytes read at `from` and written at `to`
  std::uint64_t slot;    // bytes the destination owns from `to` (the entry plus its padding)
};

// Orders the moves so that no move overwrites bytes that a later move still
// has to read, or returns nullopt when this scheme finds no such order (the
// caller then stages the bytes elsewhere). Moves whose bytes stay where they
// are are dropped; neighbours in the new layout that shift by the same
// distance are joined into one move (the padding between them is copied
// along and overwritten by the caller afterwards).
//
// Moves towards the end go first, last one first; then moves towards the
// start, first one first. That is always valid when the entries keep their
// order, as they do in every archive this writer produced; every plan is
// checked anyway, because archives from elsewhere may hold any order or
// even overlapping entries.
std::optional<std::vector<GrfMove>> order_moves(std::vector<GrfMove> moves);

}  // namespace zu
