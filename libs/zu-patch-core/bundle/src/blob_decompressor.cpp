#include "blob_decompressor.h"

#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace zu {
namespace {

struct DCtxDeleter {
  void operator()(ZSTD_DCtx* d) const noexcept { ZSTD_freeDCtx(d); }
};

// No zstd block inflates more than a 4-byte RLE block does (128 KiB), so a
// blob can never decompress to more than this. Declared frame sizes beyond it
// are lies, and are not trusted with an allocation.
constexpr std::uint64_t max_expansion = 32768;

// The most one decoder call writes into the kept bytes.
constexpr std::size_t output_piece = std::size_t{8} << 20;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a ? std::numeric_limits<std::uint64_t>::max()
                                                                     : a * b;
}

// The sum of the frames' declared content sizes, or nullopt when a frame does
// not declare one or the frames cannot be walked (the decoder then reports
// what is wrong).
std::optional<std::uint64_t> declared_size(ByteView blob) {
  std::uint64_t total = 0;
  std::size_t pos = 0;
  while (pos < blob.size()) {
    const void* frame = blob.data() + pos;
    const std::size_t rest = blob.size() - pos;
    const unsigned long long content = ZSTD_getFrameContentSize(frame, rest);
    if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    const std::size_t compressed = ZSTD_findFrameCompressedSize(frame, rest);
    if (ZSTD_isError(compressed) || compressed == 0) return std::nullopt;
    total = saturating_add(total, content);
    pos += compressed;
  }
  return total;
}

Error decoder_error(std::string message) { return Error(std::move(message)).context("zstd decompress"); }

// The kept bytes, never more than the limit.
class KeptBuffer {
 public:
  explicit KeptBuffer(std::uint64_t limit) : limit_(limit) {}

  // Bytes that may be written: the pages held, up to the limit.
  [[nodiscard]] std::size_t capacity() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(pages_.capacity(), limit_));
  }
  [[nodiscard]] std::uint8_t* data() const { return pages_.data(); }
  platform::PageBuffer release() { return std::move(pages_); }

  // Tries to hold `wanted` bytes (never more than the limit).
  bool reserve(std::uint64_t wanted) {
    wanted = std::min(wanted, limit_);
    if (wanted > std::numeric_limits<std::size_t>::max()) return false;
    return !pages_.reserve(static_cast<std::size_t>(wanted));
  }

  // Room for more output: doubles, at least 1 MiB at a time.
  bool grow() { return reserve(std::max<std::uint64_t>(saturating_mul(capacity(), 2), std::uint64_t{1} << 20)); }

 private:
  std::uint64_t limit_;
  platform::PageBuffer pages_;
};

}  // namespace

Result<DecompressedBlob> decompress_blob(ByteView blob, std::uint64_t keep) {
  return decompress_blob(blob, keep, DecodeLimits{});
}

Result<DecompressedBlob> decompress_blob(ByteView blob, std::uint64_t keep, const DecodeLimits& limits) {
  DecompressedBlob result;
  if (blob.empty()) return result;  // no frames: an empty blob

  std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
  if (!dctx) return decoder_error("cannot create a decoder");

  // Allocate the kept bytes at once when the frames say how many there are,
  // so the decoder writes each frame straight into place.
  KeptBuffer buffer(keep);
  const std::uint64_t possible = saturating_mul(blob.size(), max_expansion);
  if (const auto declared = declared_size(blob)) {
    static_cast<void>(buffer.reserve(std::min(*declared, possible)));  // on failure, grow as the output comes
  }

  std::vector<std::uint8_t> discard;  // output past the kept bytes
  ZSTD_inBuffer in{blob.data(), blob.size(), 0};
  std::size_t kept = 0;
  std::uint64_t total = 0;
  std::size_t hint = 0;
  for (;;) {
    if (kept == buffer.capacity() && kept < keep && !buffer.grow()) {
      return decoder_error("not enough memory for the decompressed blob");
    }
    const bool keeping = kept < buffer.capacity();
    if (!keeping && discard.empty()) discard.resize(ZSTD_DStreamOutSize());
    // Pieces of bounded length, so that a limit or a cancel is noticed soon.
    ZSTD_outBuffer out = keeping
                             ? ZSTD_outBuffer{buffer.data() + kept, std::min(buffer.capacity() - kept, output_piece), 0}
                             : ZSTD_outBuffer{discard.data(), discard.size(), 0};
    hint = ZSTD_decompressStream(dctx.get(), &out, &in);
    if (ZSTD_isError(hint)) return decoder_error(ZSTD_getErrorName(hint));
    total += out.pos;
    if (keeping) kept += out.pos;
    if (total > limits.max_total) {
      return Error(fmt::format("unsigned bundle blob larger than the {} bytes its entries hold", limits.max_total));
    }
    if (limits.keep_going != nullptr && *limits.keep_going && !(*limits.keep_going)()) {
      return Error("bundle reading cancelled", ErrorKind::cancelled);
    }
    // Done when all input is consumed and the decoder holds nothing more:
    // either the last frame is complete, or the output had room to spare.
    if (in.pos == in.size && (hint == 0 || out.pos < out.size)) break;
  }
  if (hint != 0) return decoder_error("incomplete frame");

  result.data = buffer.release();
  result.kept = kept;
  result.total = total;
  return result;
}

}  // namespace zu
