#include <simdjson.h>

#include "zu/json.h"
#include "zu/platform/utf8.h"

namespace zu::json {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) {
    out.append(bytes);
    return out;
  }
  while (!bytes.empty()) {
    // An invalid character is its maximal invalid part: one replacement each.
    const platform::Utf8Char c = platform::decode_utf8_at(bytes, 0);
    out.append(c.valid ? bytes.substr(0, c.length) : replacement);
    bytes.remove_prefix(c.length);
  }
  out.reserve(out.size() + simdjson::SIMDJSON_PADDING);  // replacements may have used up the room
  return out;
}

}  // namespace zu::json
