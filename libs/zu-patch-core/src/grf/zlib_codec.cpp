/*
 * Wraps zlib deflate and inflate for GRF data. deflate_into() drives one deflate stream over a
 * whole buffer and can stop once the output reaches a limit. It feeds input and grows output in
 * steps that fit zlib's 32-bit counters. inflate() pulls input through a callback and passes each
 * piece of output, through a 64 KiB buffer, to a sink.
 */
#include "grf/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace zu::grf_zlib {
namespace {

// zlib counts in 32-bit units: feed it at most this much at a time.
constexpr std::size_t max_step = std::size_t{1} << 30;

std::string zlib_message(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  if (code == Z_MEM_ERROR) return "out of memory";
  return zError(code);
}

// Owns a z_stream; inflateEnd runs only when init succeeded, and copying is deleted because the
// stream holds zlib's internal state.
struct InflateStream {
  z_stream z{};
  bool ready = false;
  InflateStream() { ready = inflateInit(&z) == Z_OK; }
  ~InflateStream() {
    if (ready) inflateEnd(&z);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

struct DeflateStream {
  z_stream z{};
  bool ready = false;
  DeflateStream() { ready = deflateInit(&z, level) == Z_OK; }
  ~DeflateStream() {
    if (ready) deflateEnd(&z);
  }
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
};

// Deflates into `out`; false when `limit` is set and the stream reaches it.
Result<bool> deflate_into(ByteView content, Bytes& out, std::optional<std::uint64_t> limit) {
  DeflateStream stream;
  // Any init failure is reported with Z_MEM_ERROR's text unless zlib set its own message.
  if (!stream.ready) return Error(zlib_message(stream.z, Z_MEM_ERROR));
  // Room for the whole stream of typical content at once; it grows if needed.
  out.resize(static_cast<std::size_t>(
                 std::min<std::uint64_t>(deflateBound(&stream.z, 0) + content.size(), limit.value_or(UINT64_MAX))) +
             64);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  for (;;) {
    // New input is handed over only when zlib has used up the last piece, at most max_step at a
    // time.
    if (stream.z.avail_in == 0 && consumed < content.size()) {
      const auto step = std::min(content.size() - consumed, max_step);
      stream.z.next_in = const_cast<Bytef*>(content.data() + consumed);  // zlib never writes its input
      stream.z.avail_in = static_cast<uInt>(step);
      consumed += step;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    const auto room = std::min(out.size() - produced, max_step);
    stream.z.next_out = out.data() + produced;
    stream.z.avail_out = static_cast<uInt>(room);
    // Z_FINISH is requested once every piece has been handed over, even while zlib still holds
    // part of the last one.
    const int code = ::deflate(&stream.z, consumed == content.size() ? Z_FINISH : Z_NO_FLUSH);
    // Only Z_STREAM_ERROR ends the loop with an error; after Z_BUF_ERROR the loop supplies more
    // room or input and calls again.
    if (code == Z_STREAM_ERROR) return Error(zlib_message(stream.z, code));
    produced += room - stream.z.avail_out;
    // With the limit set to the content size, output of exactly that size counts as not shorter:
    // 1000 bytes of content whose stream reaches 1000 bytes returns false.
    if (limit && produced >= *limit) return false;
    if (code == Z_STREAM_END) {
      out.resize(produced);
      return true;
    }
  }
}

}  // namespace

Result<Bytes> deflate(ByteView content) {
  Bytes out;
  ZU_TRY(deflate_into(content, out, std::nullopt));
  return out;
}

Result<std::optional<Bytes>> deflate_if_shorter(ByteView content) {
  Bytes out;
  ZU_TRY_ASSIGN(const bool shorter, deflate_into(content, out, content.size()));
  if (!shorter) return std::optional<Bytes>{};
  return std::optional<Bytes>{std::move(out)};
}

Status inflate(const std::function<Result<ByteView>()>& next_input, const std::function<void(ByteView)>& sink) {
  InflateStream stream;
  if (!stream.ready) return Error(zlib_message(stream.z, Z_MEM_ERROR));
  std::array<std::uint8_t, 64 * 1024> chunk{};
  ByteView input;
  bool input_done = false;
  for (;;) {
    if (input.empty() && !input_done) {
      ZU_TRY_ASSIGN(input, next_input());
      input_done = input.empty();
    }
    const auto step = std::min(input.size(), max_step);
    stream.z.next_in = const_cast<Bytef*>(input.data());  // zlib never writes its input
    stream.z.avail_in = static_cast<uInt>(step);
    stream.z.next_out = chunk.data();
    stream.z.avail_out = static_cast<uInt>(chunk.size());
    const int code = ::inflate(&stream.z, Z_NO_FLUSH);
    const auto produced = chunk.size() - stream.z.avail_out;
    // Input advances by what zlib consumed; the unconsumed rest is offered again in the next
    // round.
    input = input.subspan(step - stream.z.avail_in);
    if (produced > 0) sink(ByteView(chunk.data(), produced));
    if (code == Z_STREAM_END) return ok();
    // No output and no more input means the stream stopped before its end marker.
    if (code == Z_BUF_ERROR && produced == 0 && input_done) return Error("unexpected end of zlib stream");
    if (code != Z_OK && code != Z_BUF_ERROR) return Error(zlib_message(stream.z, code));
  }
}

Status inflate(ByteView input, const std::function<void(ByteView)>& sink) {
  bool given = false;
  return inflate(
      [&]() -> Result<ByteView> {
        // The buffer is handed over once; the next call returns the empty view that ends the
        // input.
        if (given) return ByteView{};
        given = true;
        return input;
      },
      sink);
}

}  // namespace zu::grf_zlib
