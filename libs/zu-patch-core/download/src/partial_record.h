// The pure rules of a resumed download: the side file that describes a kept
// partial body, the validator sent with If-Range, and the Content-Range
// answer that must match the request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zu::detail {

// What is known of a partial body kept in the work folder.
struct PartialRecord {
  std::string launcher_version;  // the launcher that wrote it
  std::string url;               // the URL it came from
  std::string validator;         // the ETag or Last-Modified the server gave it
  // The name of the file that holds the bytes, beside the destination: a
  // plain name (no folder, never "." or ".."), so the body is only ever
  // looked for in the destination's own folder.
  std::string file;

  friend bool operator==(const PartialRecord&, const PartialRecord&) = default;
};

// Four lines after a header line; a value holding a line break is refused
// by the reader, so the writer's caller passes header values, which hold none.
std::string format_partial_record(const PartialRecord& record);
// Nothing for any other text (another format, a truncated file, a file name
// with a folder in it).
std::optional<PartialRecord> parse_partial_record(std::string_view text);

// The validator for If-Range: a strong ETag, else the Last-Modified date; a
// weak ETag ("W/...") cannot guard a range. Nothing when there is neither.
std::optional<std::string> if_range_validator(std::string_view etag, std::string_view last_modified);

// "bytes first-last/complete" with a known complete length.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t complete = 0;
};
std::optional<ContentRange> parse_content_range(std::string_view value);

// Whether a 206 answer delivers exactly the rest of the file from `offset`:
// the range starts there and runs to the end, the body length (when
// announced) is that rest, and the complete length is the expected one
// (when known).
bool is_rest_of_file(const std::optional<ContentRange>& range, std::uint64_t offset,
                     std::optional<std::uint64_t> body_length, std::optional<std::uint64_t> expected_size);

}  // namespace zu::detail
