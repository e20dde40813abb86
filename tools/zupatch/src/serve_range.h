// Which bytes `zupatch serve` answers a GET with: the whole file, or the
// part a Range header asks for when its If-Range still names this file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zupatch {

struct ServedRange {
  enum class Kind { whole, part, unsatisfiable };
  Kind kind = Kind::whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// A single "bytes=N-", "bytes=N-M" or "bytes=-S" range of a file of `size`
// bytes whose validator is `etag`. An If-Range that is not exactly `etag`
// (the file changed, or a date this server never sent) gets the whole file,
// as do several ranges and a header that does not parse (the server may
// ignore those); a range that starts past the end is unsatisfiable (416).
ServedRange served_range(std::string_view range, std::string_view if_range, std::string_view etag, std::uint64_t size);

// "bytes {first}-{last}/{size}" for a part, "bytes */{size}" for a 416.
std::string content_range_header(const ServedRange& range, std::uint64_t size);

}  // namespace zupatch
