// Streaming decompression of a bundle's blob: every zstd frame one after the
// other, straight into one buffer that is allocated once when the frames
// declare their sizes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu {

struct FreeDeleter {
  void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};
using MallocBytes = std::unique_ptr<std::uint8_t, FreeDeleter>;

struct DecompressedBlob {
  MallocBytes data;        // the first `kept` bytes of the blob
  std::size_t kept = 0;    // min(total, keep limit)
  std::uint64_t total = 0; // length of the whole decompressed blob
};

// Decompresses all of `blob` (zero or more frames; a blob cut inside a frame
// is an error) and keeps its first `keep` bytes: bytes that no entry can use
// are decoded, counted and dropped, so a blob that inflates far beyond what
// its entries cover costs no memory. `on_progress` sees the kept bytes each
// time they grow, while they are still in the cache.
// Errors: "zstd decompress" over the decoder's message ("incomplete frame"
// for a cut frame).
Result<DecompressedBlob> decompress_blob(ByteView blob, std::uint64_t keep,
                                         const std::function<void(ByteView kept)>& on_progress = {});

}  // namespace zu
