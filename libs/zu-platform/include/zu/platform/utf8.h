// Strict UTF-8 decoding: the one decoder every text check builds on
// (environment values, state and manifest files, archive and bundle names,
// letter case, the JSON reader's repair of invalid text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zu::platform {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code = 0;       // the code point, when valid
  std::size_t length = 0;  // bytes taken (see decode_utf8_at)
  bool valid = false;
  bool truncated = false;  // invalid only because the text ended inside the sequence
};

// Decodes the character starting at text[i] (i < text.size()). Strict: no
// overlong forms, no surrogates, nothing above U+10FFFF. A valid character
// takes its sequence's length; an invalid one takes its maximal invalid part
// (the lead byte and the continuation bytes that could still have begun a
// valid sequence, at least 1 byte), the unit a lossy decoder replaces with
// one U+FFFD.
inline Utf8Char decode_utf8_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, true, false};
  // The lead byte fixes the length and the range of the second byte, which
  // excludes overlong forms, surrogates and values above U+10FFFF; later
  // bytes are 0x80..0xBF.
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return {0, k, false, true};
    const std::uint8_t c = byte(k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return {0, k, false, false};
    code = (code << 6) | (c & 0x3Fu);
  }
  return {code, length, true, false};
}

// The offset of the first character that is not valid, or nullopt when the
// whole text is valid UTF-8.
inline std::optional<std::size_t> utf8_error_offset(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8_at(text, i);
    if (!c.valid) return i;
    i += c.length;
  }
  return std::nullopt;
}

inline bool is_valid_utf8(std::string_view text) { return !utf8_error_offset(text).has_value(); }

}  // namespace zu::platform
