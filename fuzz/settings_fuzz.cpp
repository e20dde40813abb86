// parse_settings on arbitrary text: never crashes; accepted settings
// serialise to text that parses back to the same settings.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/launcher_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = zu::app::parse_settings(text);
  if (!settings) return 0;
  if (settings->window_pos && (!std::isfinite((*settings->window_pos)[0]) || !std::isfinite((*settings->window_pos)[1]))) {
    return 0;  // written as null, which reads back as the defaults
  }
  auto back = zu::app::parse_settings(zu::app::serialize_settings(*settings));
  if (!back || *back != *settings) __builtin_trap();
  return 0;
}
