#include <simdjson.h>

#include "zu/json.h"

namespace zu::json {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// Length of the valid sequence at the start of `s`, or, when it is invalid,
// 0 and in `bad` the length of its maximal invalid part (at least 1), which
// becomes one replacement character.
std::size_t valid_sequence(std::string_view s, std::size_t& bad) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (in(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (in(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < length && i < s.size(); ++i) {
    const bool ok = i == 1 ? in(b(i), low, high) : in(b(i), 0x80, 0xBF);
    if (!ok) break;
  }
  if (i == length) return length;
  bad = i;
  return 0;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) {
    out.append(bytes);
    return out;
  }
  while (!bytes.empty()) {
    std::size_t bad = 0;
    const std::size_t good = valid_sequence(bytes, bad);
    if (good != 0) {
      out.append(bytes.substr(0, good));
      bytes.remove_prefix(good);
    } else {
      out.append(replacement);
      bytes.remove_prefix(bad);
    }
  }
  out.reserve(out.size() + simdjson::SIMDJSON_PADDING);  // replacements may have used up the room
  return out;
}

}  // namespace zu::json
