/*
 * Inflates zlib streams into a sink, 64 KiB of output at a time, from input that a callback hands
 * over piece by piece. It also counts how many input bytes the stream used. InflateStream owns the
 * z_stream for each call, so every return path ends it. The one-buffer overload wraps its buffer
 * in a callback that gives it once.
 */
#include "zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace zu::grf_zlib {
namespace {

// zlib counts in 32-bit units: feed it at most this much at a time.
constexpr std::size_t max_step = std::size_t{1} << 30;

// A message zlib set on the stream comes first; otherwise the code's generic text, with
// Z_MEM_ERROR given its own wording.
std::string zlib_message(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  if (code == Z_MEM_ERROR) return "out of memory";
  return zError(code);
}

// `ready` records whether inflateInit succeeded, so the destructor ends only a stream that was set
// up. Copying is deleted because two copies would end the same stream twice.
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

}  // namespace

Status inflate(const std::function<Result<ByteView>()>& next_input, const std::function<void(ByteView)>& sink,
               std::uint64_t* stream_length) {
  InflateStream stream;
  if (!stream.ready) return Error(zlib_message(stream.z, Z_MEM_ERROR));
  std::array<std::uint8_t, 64 * 1024> chunk{};
  ByteView input;
  bool input_done = false;
  std::uint64_t consumed = 0;  // counted here: zlib's own count is 32-bit on Windows
  for (;;) {
    // New input is pulled only once the last view is used up. An empty answer sets input_done, and
    // inflate then runs with no input to flush what zlib still holds.
    if (input.empty() && !input_done) {
      ZU_TRY_ASSIGN(input, next_input());
      input_done = input.empty();
    }
    // Capping at max_step keeps avail_in within uInt: a 3 GiB view is fed 1 GiB per call, and the
    // rest stays in `input`.
    const auto step = std::min(input.size(), max_step);
    stream.z.next_in = const_cast<Bytef*>(input.data());  // zlib never writes its input
    stream.z.avail_in = static_cast<uInt>(step);
    stream.z.next_out = chunk.data();
    stream.z.avail_out = static_cast<uInt>(chunk.size());
    const int code = ::inflate(&stream.z, Z_NO_FLUSH);
    const auto produced = chunk.size() - stream.z.avail_out;
    // What zlib left in avail_in was not taken, so both the count and the view advance only by
    // what was consumed.
    consumed += step - stream.z.avail_in;
    input = input.subspan(step - stream.z.avail_in);
    if (produced > 0) sink(ByteView(chunk.data(), produced));
    if (code == Z_STREAM_END) {
      if (stream_length != nullptr) *stream_length = consumed;
      return ok();
    }
    // No progress, no output and no input left means the stream was cut short.
    if (code == Z_BUF_ERROR && produced == 0 && input_done) return Error("unexpected end of zlib stream");
    if (code != Z_OK && code != Z_BUF_ERROR) return Error(zlib_message(stream.z, code));
  }
}

Status inflate(ByteView input, const std::function<void(ByteView)>& sink) {
  bool given = false;
  return inflate(
      [&]() -> Result<ByteView> {
        // The first call gives the whole buffer; every later call gives an empty view, which ends
        // the input.
        if (given) return ByteView{};
        given = true;
        return input;
      },
      sink);
}

}  // namespace zu::grf_zlib
