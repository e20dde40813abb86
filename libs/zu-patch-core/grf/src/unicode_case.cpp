#include "unicode_case.h"

#include <algorithm>
#include <vector>

#include "zu/platform/utf8.h"

namespace zu::unicode {
namespace {

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t small_sigma = 0x03C3;
constexpr char32_t final_sigma = 0x03C2;

bool in_ranges(std::span<const CodeRange> ranges, char32_t code) {
  auto it =
      std::upper_bound(ranges.begin(), ranges.end(), code, [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != ranges.begin() && code <= std::prev(it)->last;
}

// One decoded character: its code point and where its bytes lie. Invalid
// bytes decode as one-byte characters that are never cased or mapped.
struct Char {
  char32_t code;
  std::size_t begin;
  std::size_t length;
  bool valid;
};

Char decode_at(std::string_view text, std::size_t i) {
  const platform::Utf8Char c = platform::decode_utf8_at(text, i);
  if (!c.valid) return {0, i, 1, false};
  return {c.code, i, c.length, true};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Skips case-ignorable characters from `chars` in one direction and reports
// whether the first other character is cased. Ignorable is tested first, as
// common implementations do, so a character that is both is skipped.
template <class It>
bool cased_after_ignorables(It first, It last) {
  for (; first != last; ++first) {
    if (!first->valid) return false;
    if (is_case_ignorable(first->code)) continue;
    return is_cased(first->code);
  }
  return false;
}

}  // namespace

LowerMapping full_lowercase(char32_t code) {
  const auto table = lower_mappings();
  auto it =
      std::lower_bound(table.begin(), table.end(), code, [](const LowerMapping& m, char32_t c) { return m.code < c; });
  if (it == table.end() || it->code != code) return {code, {code, 0, 0}, 1};
  return *it;
}

bool is_cased(char32_t code) { return in_ranges(cased_ranges(), code); }

bool is_case_ignorable(char32_t code) { return in_ranges(case_ignorable_ranges(), code); }

std::string to_lower_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Plain ASCII (nearly every archive name) needs no decoding.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; })) {
    for (const char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
  }
  std::vector<Char> chars;
  for (std::size_t i = 0; i < text.size();) {
    chars.push_back(decode_at(text, i));
    i += chars.back().length;
  }
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const Char& c = chars[k];
    if (!c.valid) {
      out.push_back(text[c.begin]);
    } else if (c.code == capital_sigma) {
      // Final sigma: after a cased letter (ignorables between) and not
      // before one.
      const bool final =
          cased_after_ignorables(chars.rbegin() + static_cast<std::ptrdiff_t>(chars.size() - k), chars.rend()) &&
          !cased_after_ignorables(chars.begin() + static_cast<std::ptrdiff_t>(k + 1), chars.end());
      append_utf8(out, final ? final_sigma : small_sigma);
    } else {
      const LowerMapping lower = full_lowercase(c.code);
      for (std::uint8_t i = 0; i < lower.count; ++i) append_utf8(out, lower.lower[i]);
    }
  }
  return out;
}

}  // namespace zu::unicode
