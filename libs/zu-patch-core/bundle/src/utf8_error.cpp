/*
 * Scans text one UTF-8 sequence at a time and reports the offset of the first sequence that is not
 * strict UTF-8.
 */
#include "utf8_error.h"

#include <cstdint>

namespace zu {
namespace {

// The length of the valid sequence at `i`, or 0 when it is not valid.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  const auto c = static_cast<std::uint8_t>(text[i]);
  if (c < 0x80) return 1;
  std::size_t len = 0;
  std::uint32_t cp = 0;
  // Lead bytes C0, C1 and F5 to FF are refused outright, since they can only begin overlong or
  // out-of-range forms.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  if (len > text.size() - i) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<std::uint8_t>(text[i + k]);
    if ((cc & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to U+D800, a surrogate.
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::optional<std::size_t> utf8_error_offset(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    // The reported offset is the lead byte's, even when a later byte of the sequence is the bad
    // one.
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

}  // namespace zu
