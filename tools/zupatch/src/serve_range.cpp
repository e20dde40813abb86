/*
 * Turns a Range and If-Range header pair into the byte span a GET answers with, and formats the
 * matching Content-Range value. Both are pure functions of strings and a file size, so a caller
 * runs served_range first and passes its result, with the same size, to content_range_header.
 */
#include "serve_range.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace zupatch {
namespace {

// Accepts only a field made wholly of decimal digits. An empty part, a sign, spaces, trailing text
// or a value too large for 64 bits all give nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ServedRange served_range(std::string_view range, std::string_view if_range, std::string_view etag, std::uint64_t size) {
  constexpr std::string_view unit = "bytes=";
  const ServedRange whole{ServedRange::Kind::whole, 0, size};
  if (range.empty() || !range.starts_with(unit)) return whole;
  if (!if_range.empty() && if_range != etag) return whole;
  const std::string_view range_set = range.substr(unit.size());
  const auto dash = range_set.find('-');
  if (dash == std::string_view::npos || range_set.find(',') != std::string_view::npos) return whole;
  const auto first = number(range_set.substr(0, dash));
  const auto last = number(range_set.substr(dash + 1));
  if (!first) {
    // "-S": the last S bytes.
    if (!last) return whole;
    // A zero-byte suffix, or any suffix of an empty file, has nothing to send. For a 100-byte
    // file, "-30" gives first 70 and length 30, and "-500" gives the whole 100 bytes as a part.
    if (*last == 0 || size == 0) return {ServedRange::Kind::unsatisfiable, 0, 0};
    const std::uint64_t length = std::min(*last, size);
    return {ServedRange::Kind::part, size - length, length};
  }
  // A non-empty end that does not parse, such as "bytes=5-x", gives the whole file instead of
  // being read as an open-ended range.
  if (dash + 1 < range_set.size() && !last) return whole;
  if (last && *last < *first) return whole;
  if (*first >= size) return {ServedRange::Kind::unsatisfiable, 0, 0};
  const std::uint64_t end = last && *last < size - 1 ? *last + 1 : size;
  return {ServedRange::Kind::part, *first, end - *first};
}

std::string content_range_header(const ServedRange& range, std::uint64_t size) {
  if (range.kind == ServedRange::Kind::unsatisfiable) return fmt::format("bytes */{}", size);
  return fmt::format("bytes {}-{}/{}", range.first, range.first + range.length - 1, size);
}

}  // namespace zupatch
