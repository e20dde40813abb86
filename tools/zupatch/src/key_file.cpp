/*
 * Reads a signing seed from a key file. The file is refused when group or others can read it;
 * otherwise its text must be exactly 64 lowercase hex digits and a line feed, which are parsed
 * into the seed bytes. The text is wiped before returning, whether or not it parsed.
 */
#include "key_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "zu/file_io.h"
#include "zu/platform/file_privacy.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

constexpr std::size_t seed_hex_length = 64;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
int hex_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Overwrites the text that held the key before its memory is released.
void wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

}  // namespace

zu::Result<zu::SigningSeed> load_signing_key(const std::filesystem::path& path) {
  const std::string name = zu::platform::path_to_utf8(path);
  bool readable = false;
  // The permission check comes before any read, so a key in an exposed file is never loaded into
  // memory.
  if (const auto ec = zu::platform::readable_by_others(path, readable)) {
    return zu::Error(ec.message()).context(fmt::format("read key file {}", name));
  }
  if (readable) {
    return zu::Error(
        fmt::format("key file {} is readable by group or others; restrict it to its owner (chmod 600)", name));
  }
  auto text = zu::read_file_text(path);
  if (!text.ok()) return std::move(text).error().context(fmt::format("read key file {}", name));

  // The text must be 65 characters, end in a line feed, and have only lowercase hex before it.
  // Uppercase digits, a missing line feed or a trailing carriage return are all refused.
  const bool well_formed = text->size() == seed_hex_length + 1 && text->back() == '\n' &&
                           std::all_of(text->begin(), text->end() - 1, is_lower_hex);
  zu::SigningSeed seed{};
  if (well_formed) {
    for (std::size_t i = 0; i < seed.size(); ++i) {
      // Byte i comes from digits 2i and 2i+1, high digit first: "a7" gives 10*16+7 = 167.
      seed[i] = static_cast<std::uint8_t>(hex_value((*text)[2 * i]) * 16 + hex_value((*text)[2 * i + 1]));
    }
  }
  // The wipe runs before the format error is returned, so malformed key text is overwritten too.
  wipe(*text);
  if (!well_formed) {
    return zu::Error(fmt::format("key file {} must hold 64 lowercase hex digits and a line feed", name));
  }
  return seed;
}

}  // namespace zupatch
