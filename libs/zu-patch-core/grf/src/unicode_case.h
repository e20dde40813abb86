// Unicode case data for entry-name normalisation: the full lower-case
// mapping and the two properties of the final-sigma rule. The tables are
// generated at build time from the Unicode character database.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zu::unicode {

struct LowerMapping {
  char32_t code;
  char32_t lower[3];
  std::uint8_t count;
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Generated tables, sorted by code point.
std::span<const LowerMapping> lower_mappings();
std::span<const CodeRange> cased_ranges();
std::span<const CodeRange> case_ignorable_ranges();

// The full lower-case mapping of one code point outside any context (final
// sigma aside): one to three code points (the code point itself when it has
// no mapping).
LowerMapping full_lowercase(char32_t code);
bool is_cased(char32_t code);
bool is_case_ignorable(char32_t code);

// Lower-cases UTF-8 text with the full mapping and the final-sigma rule.
// Bytes that are not valid UTF-8 pass through unchanged.
std::string to_lower_utf8(std::string_view text);

}  // namespace zu::unicode
