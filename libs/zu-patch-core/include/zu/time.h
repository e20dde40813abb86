// RFC 3339 date-times as the state store writes and reads them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "zu/error.h"

namespace zu {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2026-12-13T08:54:15Z", with a fraction of 3, 6 or 9 digits only when the
// sub-second part is not zero.
std::string format_rfc3339_utc(UtcTime time);

// Accepts any RFC 3339 date-time ("T" or a space between date and time, "Z"
// or a numeric offset) and converts it to UTC.
Result<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace zu
