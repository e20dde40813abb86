/*
 * Writes and reads the text record of a kept partial download, and checks a resumed request's
 * range answer. The record is the header line and then exactly four "key value" lines in a fixed
 * order, each ending in a newline. The parser refuses any other order, any extra text, and a file
 * name that could point outside the destination's folder.
 */
#include "partial_record.h"

#include <fmt/format.h>

#include <charconv>

namespace zu::detail {
namespace {

// 2: the body's file is named in the record (1 kept it under a fixed name).
constexpr std::string_view header_line = "zupatcher partial download 2";

// Only decimal digits that fill the whole text are accepted; empty text, a sign, trailing
// characters or a value above 2^64-1 give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The value of "key value" on the next line of `text`, which is consumed.
std::optional<std::string> take_line(std::string_view& text, std::string_view key) {
  // A last line with no newline is refused, so a truncated record never parses.
  const auto end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  // The key must be followed by a space: "version 3" gives "3", while "versions 3" or a bare
  // "version" give nothing; an empty value after the space is kept.
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') return std::nullopt;
  return std::string(line.substr(key.size() + 1));
}

// A name of one file in the destination's folder, on any system.
bool plain_file_name(std::string_view name) {
  // The view is built with length 4 so the NUL byte counts as a forbidden character; a plain
  // literal would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace

std::string format_partial_record(const PartialRecord& record) {
  return fmt::format("{}\nversion {}\nurl {}\nvalidator {}\nfile {}\n", header_line, record.launcher_version,
                     record.url, record.validator, record.file);
}

std::optional<PartialRecord> parse_partial_record(std::string_view text) {
  if (!text.starts_with(header_line) || !text.substr(header_line.size()).starts_with('\n')) return std::nullopt;
  text.remove_prefix(header_line.size() + 1);
  auto version = take_line(text, "version");
  auto url = take_line(text, "url");
  auto validator = take_line(text, "validator");
  auto file = take_line(text, "file");
  if (!version || !url || !validator || !file || !text.empty() || !plain_file_name(*file)) return std::nullopt;
  return PartialRecord{std::move(*version), std::move(*url), std::move(*validator), std::move(*file)};
}

// Example: etag W/"a" with a Last-Modified date gives the date; an empty etag and an empty date
// give nothing.
std::optional<std::string> if_range_validator(std::string_view etag, std::string_view last_modified) {
  if (!etag.empty() && !etag.starts_with("W/")) return std::string(etag);
  if (!last_modified.empty()) return std::string(last_modified);
  return std::nullopt;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const auto dash = value.find('-');
  const auto slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = number(value.substr(0, dash));
  const auto last = number(value.substr(dash + 1, slash - dash - 1));
  const auto complete = number(value.substr(slash + 1));
  if (!first || !last || !complete || *first > *last || *last >= *complete) return std::nullopt;
  return ContentRange{*first, *last, *complete};
}

bool is_rest_of_file(const std::optional<ContentRange>& range, std::uint64_t offset,
                     std::optional<std::uint64_t> body_length, std::optional<std::uint64_t> expected_size) {
  // Example: offset 100, "bytes 100-199/200", announced length 100 and expected size 200 pass; a
  // range ending at 150 fails because 151 is not 200.
  if (!range || range->first != offset || range->last + 1 != range->complete) return false;
  if (body_length && *body_length != range->complete - offset) return false;
  return !expected_size || *expected_size == range->complete;
}

}  // namespace zu::detail
