// zlib streams (RFC 1950) as GRF archives use them: tables and entries are
// compressed at level 6 and inflated piece by piece, so neither a large entry
// nor a hostile table has to sit in memory twice.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu::grf_zlib {

inline constexpr int level = 6;

// Deflates at level 6. Returns nullopt as soon as the stream would be at
// least `give_up_at` bytes long (the caller then keeps the content itself).
Result<std::optional<Bytes>> deflate(ByteView content, std::optional<std::uint64_t> give_up_at = std::nullopt);

// Pulls compressed input from `next_input` (an empty view means no more
// input) and hands every decompressed piece to `sink`, until the stream ends.
// Errors carry zlib's own message; input that runs out first is
// "unexpected end of zlib stream". Bytes after the end of the stream are
// ignored.
Status inflate(const std::function<Result<ByteView>()>& next_input, const std::function<void(ByteView)>& sink);

// inflate() over one buffer.
Status inflate(ByteView input, const std::function<void(ByteView)>& sink);

}  // namespace zu::grf_zlib
