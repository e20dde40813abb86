// RFC 3339 date-times as the state store writes and reads them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "zu/error.h"

namespace zu {

// A UTC instant to the nanosecond over every year an RFC 3339 text can
// name (0000 to 9999), which a 64-bit nanosecond count cannot hold.
struct UtcTime {
  std::chrono::sys_seconds seconds{};
  std::uint32_t nanos = 0;  // 0 to 999'999'999

  static UtcTime from(std::chrono::system_clock::time_point t);
  friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

// "2026-12-13T08:54:15Z", with a fraction of 3, 6 or 9 digits only when the
// sub-second part is not zero.
std::string format_rfc3339_utc(UtcTime time);

// Accepts any RFC 3339 date-time ("T" or a space between date and time, "Z"
// or a numeric offset) and converts it to UTC.
Result<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace zu
