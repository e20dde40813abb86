// write_bundle: the table in the callers' order, every distinct content once
// in the blob, the blob cut into frames of a fixed decompressed size (each
// compressed alone, so several can be compressed at once), and the
// signature last. Nothing depends on time, addresses or threads, so the same
// input always gives the same bytes.
#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bundle_format.h"
#include "zu/bundle.h"
#include "zu/concurrency_limit.h"
#include "zu/parallel.h"
#include "zu/paths.h"
#include "zu/platform/utf8.h"

namespace zu {
namespace {

using namespace bundle_format;

struct CCtxDeleter {
  void operator()(ZSTD_CCtx* c) const noexcept { ZSTD_freeCCtx(c); }
};

Status check_name(std::string_view name, std::size_t max_length, const char* what) {
  if (name.size() > max_length) {
    return Error(fmt::format("{} is {} bytes long, at most {} fit", what, name.size(), max_length));
  }
  if (const auto bad = platform::utf8_error_offset(name)) {
    return Error(fmt::format("{} has an invalid UTF-8 sequence at byte {}", what, *bad));
  }
  // The launcher refuses such paths when it applies the bundle.
  auto sanitized = sanitize_relative_path(name);
  if (!sanitized.ok()) return std::move(sanitized).error();
  return ok();
}

Status check_source(const BundleSource& s) {
  ZU_TRY(check_name(s.path, max_path_length, "path"));
  if (!s.grf_name.empty()) ZU_TRY(check_name(s.grf_name, max_grf_name_length, "GRF name"));
  return ok();
}

Status check_options(const BundleWriteOptions& options) {
  if (options.zstd_level < ZSTD_minCLevel() || options.zstd_level > ZSTD_maxCLevel()) {
    return Error(
        fmt::format("zstd level {} is outside {}..{}", options.zstd_level, ZSTD_minCLevel(), ZSTD_maxCLevel()));
  }
  if (options.frame_size == 0) return Error("frame size must be at least 1 byte");
  return ok();
}

// Where each entry's content lies in the decompressed blob, and the distinct
// contents in the order they are stored.
struct BlobLayout {
  std::vector<std::uint64_t> offsets;  // one per entry
  std::vector<ByteView> pieces;
  std::uint64_t length = 0;
};

BlobLayout lay_out(std::span<const BundleSource> entries, std::vector<Digest>& digests) {
  BlobLayout layout;
  std::map<std::pair<Digest, std::size_t>, std::uint64_t> stored;  // (digest, size) -> offset
  for (const auto& e : entries) {
    digests.push_back(blake3(e.content));
    const auto [it, added] = stored.try_emplace({digests.back(), e.content.size()}, layout.length);
    if (added) {
      layout.pieces.push_back(e.content);
      layout.length += e.content.size();
    }
    layout.offsets.push_back(it->second);
  }
  return layout;
}

std::size_t table_size(std::span<const BundleSource> entries) {
  std::size_t size = 0;
  for (const auto& e : entries) size += entry_fixed_size + e.path.size() + e.grf_name.size();
  return size;
}

void append_table(Bytes& out, std::span<const BundleSource> entries, const BlobLayout& layout,
                  const std::vector<Digest>& digests) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    std::uint8_t fixed[2];
    store_le(fixed, static_cast<std::uint16_t>(e.path.size()));
    out.insert(out.end(), fixed, fixed + 2);
    out.insert(out.end(), e.path.begin(), e.path.end());
    out.push_back(static_cast<std::uint8_t>(e.kind));
    out.push_back(static_cast<std::uint8_t>(e.grf_name.size()));
    out.insert(out.end(), e.grf_name.begin(), e.grf_name.end());
    std::uint8_t numbers[24] = {};  // size, reserved (0), offset
    store_le(numbers, static_cast<std::uint64_t>(e.content.size()));
    store_le(numbers + 16, layout.offsets[i]);
    out.insert(out.end(), numbers, numbers + 24);
    out.insert(out.end(), digests[i].begin(), digests[i].end());
  }
}

// The decompressed bytes of one frame: views into the pieces, in order.
struct FrameSource {
  std::vector<ByteView> parts;
  std::size_t size = 0;
};

// The pieces as one byte string cut into frames of `frame_size` bytes. An
// empty blob is one empty frame, so every blob holds at least one frame.
std::vector<FrameSource> cut_frames(const BlobLayout& layout, std::size_t frame_size) {
  std::vector<FrameSource> frames(1);
  for (const ByteView piece : layout.pieces) {
    for (std::size_t at = 0; at < piece.size();) {
      if (frames.back().size == frame_size) frames.emplace_back();
      FrameSource& frame = frames.back();
      const std::size_t take = std::min(piece.size() - at, frame_size - frame.size);
      frame.parts.push_back(piece.subspan(at, take));
      frame.size += take;
      at += take;
    }
  }
  return frames;
}

// One compressing thread's zstd context and the buffer in which a frame
// made of several pieces is joined.
struct FrameCompressor {
  std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx;
  Bytes joined;
};

Result<FrameCompressor> make_compressor(const BundleWriteOptions& options) {
  FrameCompressor c{std::unique_ptr<ZSTD_CCtx, CCtxDeleter>(ZSTD_createCCtx()), {}};
  if (!c.cctx) return Error("cannot create a zstd compressor");
  ZSTD_CCtx_setParameter(c.cctx.get(), ZSTD_c_compressionLevel, options.zstd_level);
  ZSTD_CCtx_setParameter(c.cctx.get(), ZSTD_c_contentSizeFlag, 1);  // lets the reader allocate once
  ZSTD_CCtx_setParameter(c.cctx.get(), ZSTD_c_checksumFlag, 0);     // every entry carries a BLAKE3 digest
  return c;
}

// One frame, compressed alone: its bytes depend only on its content and the
// parameters, not on the context's earlier frames or on the thread.
Result<Bytes> compress_frame(FrameCompressor& c, const FrameSource& frame) {
  ByteView input;
  if (frame.parts.size() == 1) {
    input = frame.parts.front();  // no copy for a frame inside one piece
  } else {
    c.joined.clear();
    c.joined.reserve(frame.size);
    for (const ByteView part : frame.parts) c.joined.insert(c.joined.end(), part.begin(), part.end());
    input = c.joined;
  }
  Bytes out(ZSTD_compressBound(input.size()));
  const std::size_t written = ZSTD_compress2(c.cctx.get(), out.data(), out.size(), input.data(), input.size());
  if (ZSTD_isError(written)) return Error(ZSTD_getErrorName(written)).context("zstd compress");
  out.resize(written);
  return out;
}

// Compresses the blob's frames on up to options.threads threads and
// appends them to `out` in order.
Status append_frames(Bytes& out, const BlobLayout& layout, const BundleWriteOptions& options) {
  const std::vector<FrameSource> frames = cut_frames(layout, options.frame_size);
  std::vector<std::optional<Result<Bytes>>> compressed(frames.size());
  const std::size_t threads = std::max<std::size_t>(options.threads, 1);
  std::vector<std::optional<Result<FrameCompressor>>> compressors(worker_count(frames.size(), threads));
  for_each_index_on_workers(
      frames.size(),
      [&](std::size_t f, std::size_t worker) {
        auto& mine = compressors[worker];
        if (!mine) mine.emplace(make_compressor(options));
        if (!mine->ok()) {
          compressed[f].emplace(mine->error());
          return;
        }
        std::optional<ConcurrencyLimit::Slot> slot;
        if (options.frame_slots != nullptr) slot.emplace(options.frame_slots->acquire());
        compressed[f].emplace(compress_frame(mine->value(), frames[f]));
      },
      threads);
  for (auto& frame : compressed) {
    ZU_TRY_ASSIGN(const Bytes bytes, std::move(*frame));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return ok();
}

}  // namespace

Result<Bytes> write_bundle(std::span<const BundleSource> entries, const BundleWriteOptions& options) {
  ZU_TRY(check_options(options));
  if (entries.size() > std::numeric_limits<std::uint32_t>::max()) return Error("too many entries for one bundle");
  for (const auto& e : entries) ZU_TRY(check_source(e).context(fmt::format("bundle entry {}", e.path)));

  std::vector<Digest> digests;
  digests.reserve(entries.size());
  const BlobLayout layout = lay_out(entries, digests);
  const std::size_t table_end = header_size + table_size(entries);

  Bytes out;
  out.reserve(table_end + ZSTD_compressBound(static_cast<std::size_t>(layout.length)) + signature_size);
  out.resize(header_size);
  std::copy(magic.begin(), magic.end(), out.begin());
  store_le(out.data() + version_at, version);
  out[flags_at] = options.signing_seed ? signed_flag : 0;
  store_le(out.data() + entry_count_at, static_cast<std::uint32_t>(entries.size()));
  store_le(out.data() + table_end_at, static_cast<std::uint64_t>(table_end));
  append_table(out, entries, layout, digests);
  ZU_TRY(append_frames(out, layout, options));
  store_le(out.data() + blob_length_at, static_cast<std::uint64_t>(out.size() - table_end));

  if (options.signing_seed) {
    const Signature signature = sign_ed25519(*options.signing_seed, out);
    out.insert(out.end(), signature.begin(), signature.end());
  }
  return out;
}

}  // namespace zu
