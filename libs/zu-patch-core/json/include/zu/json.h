// Strict JSON reading on top of simdjson's DOM, and the string escaping that
// every hand-written JSON output of the project shares.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"

namespace zu::json {

// Parses exactly one JSON value followed only by JSON white space. Errors are
// the parser's message ("trailing characters at line 1 column 4", ...).
Result<simdjson::dom::element> parse(simdjson::dom::parser& parser, std::string_view text);

// Appends `text` as a JSON string: quote, backslash and control characters
// escaped (\b \t \n \f \r, others as \u00xx), everything else as UTF-8 bytes.
void append_string(std::string& out, std::string_view text);

// The same for text followed by at least simdjson::SIMDJSON_PADDING readable
// bytes (such as replace_invalid_utf8's result): it is parsed in place.
Result<simdjson::dom::element> parse_padded(simdjson::dom::parser& parser, std::string_view text);

// The text a JSON reader sees for bytes received from outside: every invalid
// UTF-8 sequence (each maximal invalid part) becomes U+FFFD. The result has
// room for simdjson's padding after its end, so parse_padded can read it.
std::string replace_invalid_utf8(std::string_view bytes);

// Re-indents compact JSON text (as the hand-written writers produce it) with
// two spaces per level and ": " after keys; strings are copied unchanged.
std::string pretty(std::string_view compact);

// Messages in the reader's wording, shared by every strict record reader.
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string invalid_type(std::string_view expected);

// Typed accessors that accept only the exact JSON kind: an integer must be
// written as an integer (3.0 is a float, -1 is negative).
Result<std::uint64_t> read_u64(simdjson::dom::element value);
Result<std::uint32_t> read_u32(simdjson::dom::element value);
Result<std::string_view> read_string(simdjson::dom::element value);
Result<bool> read_bool(simdjson::dom::element value);

// Tracks which of a record's keys were seen, to reject one given twice.
class FieldSet {
 public:
  // The names are copied: an initializer list's array dies with the full expression.
  FieldSet(std::initializer_list<std::string_view> names) : names_(names) {}
  // Index of a known key (or -1 for an unknown one); fails when it was seen before.
  Result<int> see(std::string_view key);
  [[nodiscard]] bool seen(int index) const { return (mask_ >> index) & 1u; }

 private:
  std::vector<std::string_view> names_;
  std::uint64_t mask_ = 0;
};

}  // namespace zu::json
