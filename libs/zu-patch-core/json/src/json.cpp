/*
 * Strict JSON parsing over simdjson. When the DOM parser fails with a tape error, a scan by
 * structure finds where the first value ends. If that value parses alone and non-blank text
 * follows it, the failure is reported as trailing characters with a line and column. Also holds
 * JSON string escaping, typed readers that accept only the exact JSON kind, and a per-record set
 * of keys for catching duplicates.
 */
#include "zu/json.h"

#include <fmt/format.h>

namespace zu::json {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Offset just past the first JSON value of `text` by structure alone (strings,
// nesting); npos when the text ends inside it. Only used to tell trailing text
// apart from a malformed value, since the DOM parser reports both the same way.
std::size_t end_of_first_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_ws(text[i])) ++i;
  // Blank or empty text has no first value.
  if (i == text.size()) return std::string_view::npos;
  int depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      // `<= 0` also stops at a stray closing bracket at the top level: "]x" gives 1.
      if (--depth <= 0) return i + 1;
    } else if (depth == 0 && (is_ws(c) || c == ',' || c == ':')) {
      return i;
    }
  }
  return depth == 0 && !in_string ? text.size() : std::string_view::npos;
}

std::string position_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  // Both line and column are 1-based and count bytes, and an offset past the end is clamped to the
  // text.
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("at line {} column {}", line, column);
}

}  // namespace

namespace {

Result<simdjson::dom::element> parse_text(simdjson::dom::parser& parser, std::string_view text, bool padded) {
  // Unpadded text is copied by simdjson into a padded buffer, while padded text is read in place.
  auto parsed = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/!padded);
  if (!parsed.error()) return parsed.value();
  // simdjson reports trailing content as a tape error, the same as some malformed values.
  if (parsed.error() == simdjson::TAPE_ERROR) {
    const std::size_t end = end_of_first_value(text);
    if (end != std::string_view::npos) {
      std::size_t rest = end;
      while (rest < text.size() && is_ws(text[rest])) ++rest;
      if (rest < text.size()) {
        // The first value may itself be well formed: check it alone.
        simdjson::dom::parser head_parser;
        auto head = head_parser.parse(text.data(), end, true);
        if (!head.error()) return Error("trailing characters " + position_of(text, rest));
      }
    }
  }
  return Error(simdjson::error_message(parsed.error()));
}

}  // namespace

Result<simdjson::dom::element> parse(simdjson::dom::parser& parser, std::string_view text) {
  return parse_text(parser, text, false);
}

Result<simdjson::dom::element> parse_padded(simdjson::dom::parser& parser, std::string_view text) {
  return parse_text(parser, text, true);
}

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    // As unsigned, bytes of 0x80 and above are not negative and go through unchanged as UTF-8.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }
std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }
std::string invalid_type(std::string_view expected) { return fmt::format("invalid type: expected {}", expected); }

Result<std::uint64_t> read_u64(simdjson::dom::element value) {
  switch (value.type()) {
    case simdjson::dom::element_type::UINT64: return value.get_uint64().value();
    // simdjson types an integer that fits int64 as INT64, even when it is positive, so only
    // negative values fail here.
    case simdjson::dom::element_type::INT64: {
      const std::int64_t v = value.get_int64().value();
      if (v < 0) return Error(fmt::format("invalid value: integer `{}`, expected u64", v));
      return static_cast<std::uint64_t>(v);
    }
    // Floats such as 3.0, and every non-number, are type errors.
    default: return Error(invalid_type("u64"));
  }
}

Result<std::uint32_t> read_u32(simdjson::dom::element value) {
  auto wide = read_u64(value);
  if (!wide.ok()) {
    // A failed INT64 read can only be negative, so the value itself is reported.
    if (value.type() == simdjson::dom::element_type::INT64) {
      return Error(fmt::format("invalid value: integer `{}`, expected u32", value.get_int64().value()));
    }
    return Error(invalid_type("u32"));
  }
  // For example, 4294967296 is reported as an invalid u32 value rather than a type error.
  if (*wide > 0xFFFFFFFFull) return Error(fmt::format("invalid value: integer `{}`, expected u32", *wide));
  return static_cast<std::uint32_t>(*wide);
}

Result<std::string_view> read_string(simdjson::dom::element value) {
  if (value.type() != simdjson::dom::element_type::STRING) return Error(invalid_type("a string"));
  return value.get_string().value();
}

Result<bool> read_bool(simdjson::dom::element value) {
  if (value.type() != simdjson::dom::element_type::BOOL) return Error(invalid_type("a boolean"));
  return value.get_bool().value();
}

// The index is the key's position in the constructor's list, and bit `index` of mask_ marks it
// seen. An unknown key returns -1 and is not recorded, so repeating it is never rejected.
Result<int> FieldSet::see(std::string_view key) {
  int index = 0;
  for (const auto name : names_) {
    if (name == key) {
      if (seen(index)) return Error(duplicate_field(name));
      mask_ |= 1ull << index;
      return index;
    }
    ++index;
  }
  return -1;
}

}  // namespace zu::json
