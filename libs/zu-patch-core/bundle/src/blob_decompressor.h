// Streaming decompression of a bundle's blob: every zstd frame one after the
// other, straight into one buffer that is allocated once when the frames
// declare their sizes (and grown by remapping pages when they do not).
#pragma once

#include <cstdint>
#include <functional>

#include "zu/error.h"
#include "zu/hash.h"
#include "zu/platform/page_buffer.h"

namespace zu {

struct DecompressedBlob {
  platform::PageBuffer data;  // the first `kept` bytes of the blob
  std::size_t kept = 0;       // min(total, keep limit)
  std::uint64_t total = 0;    // length of the whole decompressed blob
};

// Decompresses all of `blob` (zero or more frames; a blob cut inside a frame
// is an error) and keeps its first `keep` bytes: bytes that no entry can use
// are decoded, counted and dropped, so a blob that inflates far beyond what
// its entries cover costs no memory.
// Errors: "zstd decompress" over the decoder's message ("incomplete frame"
// for a cut frame).
Result<DecompressedBlob> decompress_blob(ByteView blob, std::uint64_t keep);

struct DecodeLimits {
  // Decoding stops with an error as soon as the blob passes this length.
  std::uint64_t max_total = UINT64_MAX;
  // Asked after every decoded piece (at most `piece` bytes); false stops
  // decoding with an error of kind `cancelled`.
  const std::function<bool()>* keep_going = nullptr;
};

// decompress_blob() within limits. Further errors: "unsigned bundle blob
// larger than the {max_total} bytes its entries hold", "bundle reading
// cancelled" (kind `cancelled`).
Result<DecompressedBlob> decompress_blob(ByteView blob, std::uint64_t keep, const DecodeLimits& limits);

}  // namespace zu
