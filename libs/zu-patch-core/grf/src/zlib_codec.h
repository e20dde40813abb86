// zlib streams (RFC 1950) as GRF archives use them: tables and entries are
// compressed at level 6. An entry whose sizes are both known and modest is
// inflated in one call; tables and large entries are inflated piece by piece,
// so neither a large entry nor a hostile table has to sit in memory twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu::grf_zlib {

inline constexpr int level = 6;

// Deflates at level 6.
Result<Bytes> deflate(ByteView content);

// Deflates at level 6 unless the stream would be at least as long as the
// content: then nullopt (the caller keeps the content itself).
Result<std::optional<Bytes>> deflate_if_shorter(ByteView content);

// deflate_if_shorter() with the compressor and its output room kept for
// many entries, for a thread that compresses entry after entry: setting up
// a level-6 compressor and fresh output pages for each small entry costs a
// good part of what compressing it does. Not to be shared between threads.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(Deflater&&) noexcept;
  Deflater& operator=(Deflater&&) noexcept;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  Result<std::optional<Bytes>> deflate_if_shorter(ByteView content);

  // Lets go of the output room (the compressor stays), for a caller that
  // counts the room as memory in use only while an entry is compressed.
  void release_room();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Pulls compressed input from `next_input` (an empty view means no more
// input) and hands every decompressed piece to `sink`, until the stream ends.
// Errors carry zlib's own message; input that runs out first is
// "unexpected end of zlib stream". Bytes after the end of the stream are
// ignored; `stream_length`, when given, receives the number of input bytes
// the stream took (where it ends).
Status inflate(const std::function<Result<ByteView>()>& next_input, const std::function<void(ByteView)>& sink,
               std::uint64_t* stream_length = nullptr);

// Inflates one whole stream into `out`, which must come out exactly full.
// False when the stream is damaged or inflates to another size: inflate()
// then tells exactly what is wrong. Bytes after the end of the stream are
// ignored, as inflate() ignores them.
bool inflate_exact(ByteView input, std::span<std::uint8_t> out);

// inflate_exact() with one decompressor kept for many streams, for a thread
// that inflates entry after entry. Not to be shared between threads.
class WholeInflater {
 public:
  WholeInflater();
  ~WholeInflater();
  WholeInflater(WholeInflater&&) noexcept;
  WholeInflater& operator=(WholeInflater&&) noexcept;
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // As inflate_exact(). Allocates nothing and holds nothing that needs
  // cleaning up while it runs, so it may read from a guarded mapping.
  bool inflate_exact(ByteView input, std::span<std::uint8_t> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// inflate() over one buffer.
Status inflate(ByteView input, const std::function<void(ByteView)>& sink);

}  // namespace zu::grf_zlib
