// The whole-buffer half of the GRF zlib codec. Entries are compressed whole,
// so a whole-buffer compressor fits, and libdeflate's level 6 is several times
// faster than zlib's while writing an equally valid RFC 1950 stream. An entry
// whose sizes the table gives is inflated whole by libdeflate too (two to
// three times zlib's speed); tables, large entries and the exact error of a
// damaged stream stay with zlib's streaming inflate.
#include <libdeflate.h>

#include <memory>
#include <new>

#include "zlib_codec.h"

namespace zu::grf_zlib {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

Result<Compressor> make_compressor() {
  Compressor compressor(libdeflate_alloc_compressor(level));
  if (!compressor) return Error("out of memory").context("zlib compressor");
  return compressor;
}

}  // namespace

Result<Bytes> deflate(ByteView content) {
  ZU_TRY_ASSIGN(const Compressor compressor, make_compressor());
  Bytes out(libdeflate_zlib_compress_bound(compressor.get(), content.size()));
  const std::size_t written =
      libdeflate_zlib_compress(compressor.get(), content.data(), content.size(), out.data(), out.size());
  if (written == 0) return Error("zlib stream larger than its bound");
  out.resize(written);
  return out;
}

struct Deflater::State {
  Compressor compressor;
  // Output room, never shrunk and never cleared: the compressor writes
  // every byte it reports.
  std::unique_ptr<std::uint8_t[]> room;
  std::size_t room_size = 0;
};

Deflater::Deflater() : state_(std::make_unique<State>()) {}
Deflater::~Deflater() = default;
Deflater::Deflater(Deflater&&) noexcept = default;
Deflater& Deflater::operator=(Deflater&&) noexcept = default;

Result<std::optional<Bytes>> Deflater::deflate_if_shorter(ByteView content) {
  // A zlib stream has at least six bytes of framing: nothing this short shrinks.
  if (content.size() <= 6) return std::optional<Bytes>{};
  if (!state_->compressor) {
    ZU_TRY_ASSIGN(state_->compressor, make_compressor());
  }
  // With room for one byte less than the content the compressor reports 0
  // when the stream cannot be shorter.
  const std::size_t room = content.size() - 1;
  if (state_->room_size < room) {
    state_->room.reset();  // the old room goes before the larger one is taken
    state_->room.reset(new (std::nothrow) std::uint8_t[room]);
    state_->room_size = state_->room ? room : 0;
    if (!state_->room) return Error("out of memory").context("zlib compressor");
  }
  const std::size_t written =
      libdeflate_zlib_compress(state_->compressor.get(), content.data(), content.size(), state_->room.get(), room);
  if (written == 0) return std::optional<Bytes>{};
  return std::optional<Bytes>{Bytes(state_->room.get(), state_->room.get() + written)};
}

void Deflater::release_room() {
  state_->room.reset();
  state_->room_size = 0;
}

Result<std::optional<Bytes>> deflate_if_shorter(ByteView content) { return Deflater().deflate_if_shorter(content); }

struct WholeInflater::State {
  Decompressor decompressor{libdeflate_alloc_decompressor()};
};

WholeInflater::WholeInflater() : state_(std::make_unique<State>()) {}
WholeInflater::~WholeInflater() = default;
WholeInflater::WholeInflater(WholeInflater&&) noexcept = default;
WholeInflater& WholeInflater::operator=(WholeInflater&&) noexcept = default;

bool WholeInflater::inflate_exact(ByteView input, std::span<std::uint8_t> out) {
  if (!state_ || !state_->decompressor) return false;
  std::size_t used_input = 0;  // asked for, so that bytes after the stream are allowed
  std::size_t produced = 0;
  const auto result = libdeflate_zlib_decompress_ex(state_->decompressor.get(), input.data(), input.size(), out.data(),
                                                    out.size(), &used_input, &produced);
  return result == LIBDEFLATE_SUCCESS && produced == out.size();
}

bool inflate_exact(ByteView input, std::span<std::uint8_t> out) { return WholeInflater().inflate_exact(input, out); }

}  // namespace zu::grf_zlib
