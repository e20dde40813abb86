// What the update's stage counts against its memory budget, and the rules it
// decides by. An entry held in memory is compressed in the background, and
// while it is the compressor needs room besides the content: so the budget
// covers the content and that room together, and the peak stays within it.
// Pure: nothing here allocates or waits.
#pragma once

#include <cstdint>

namespace zu::stage_budget {

// The bytes a compressor takes besides an entry's content while it compresses
// it: an output room one byte shorter than the content (a stream that long
// is not kept) and the copy of the stream the entry keeps. Nothing for
// content too short to shrink: it is not compressed.
std::uint64_t compress_room(std::uint64_t size);

// Whether an entry of `size` may be held when `held` bytes of content are:
// its content and the room to compress it fit in what the budget leaves.
bool may_hold(std::uint64_t held, std::uint64_t size, std::uint64_t budget);

// Whether a rewrite round whose entries already take `round` bytes may take
// one of `size` more, when the largest compress room of the round (with it)
// is `largest_room`. A round always takes its first entry.
bool round_takes(std::uint64_t round, std::uint64_t size, std::uint64_t largest_room, std::uint64_t budget);

// The content an update holds in memory at least once it stages anything to
// the work folder, when no entry is larger than `largest`: an entry is staged
// only when what is held, it and its room pass the budget.
std::uint64_t held_floor(std::uint64_t budget, std::uint64_t largest);

}  // namespace zu::stage_budget
