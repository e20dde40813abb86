/*
 * Converts between UtcTime and RFC 3339 text. parse_rfc3339 reads the date and time at fixed
 * positions, then an optional fraction, then "Z" or a ±hh:mm offset, and refuses anything after
 * that. It then validates the calendar date and subtracts the offset to reach UTC.
 * format_rfc3339_utc always writes UTC ending in "Z", with the shortest exact fraction of 3, 6 or
 * 9 digits.
 */
#include "zu/time.h"

#include <fmt/format.h>

namespace zu {
namespace {

using namespace std::chrono;

// Reads exactly `count` digits starting at `pos`; for example, 4 digits at 0 of "2026-…" gives
// 2026. Short text or a non-digit gives false.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

Error invalid(std::string_view text) { return Error(fmt::format("invalid RFC 3339 date-time: {:?}", text)); }

}  // namespace

UtcTime UtcTime::from(system_clock::time_point t) {
  // Flooring keeps nanos non-negative before the epoch: half a second before it gives seconds -1
  // and nanos 500'000'000.
  const auto whole = floor<std::chrono::seconds>(t);
  return {sys_seconds{whole.time_since_epoch()},
          static_cast<std::uint32_t>(duration_cast<nanoseconds>(t - whole).count())};
}

std::string format_rfc3339_utc(UtcTime time) {
  const auto day = floor<days>(time.seconds);
  const year_month_day ymd{day};
  // Because of the floor, the difference lies in [0, 86400), so hours run 0 to 23.
  const hh_mm_ss<seconds> tod{time.seconds - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                tod.hours().count(), tod.minutes().count(), tod.seconds().count());
  const std::uint32_t nanos = time.nanos;
  if (nanos != 0) {
    // For example, 120'000'000 gives ".120", 5'000 gives ".000005" and 1'500 gives ".000001500".
    if (nanos % 1'000'000 == 0) out += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0) out += fmt::format(".{:06}", nanos / 1'000);
    else out += fmt::format(".{:09}", nanos);
  }
  out += 'Z';
  return out;
}

Result<UtcTime> parse_rfc3339(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // 20 characters is the shortest valid form: 19 for date and time plus "Z".
  if (text.size() < 20 || !digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
      !digits(text, 8, 2, d)) {
    return invalid(text);
  }
  const char sep = text[10];
  if (sep != 'T' && sep != 't' && sep != ' ') return invalid(text);
  if (!digits(text, 11, 2, h) || text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' ||
      !digits(text, 17, 2, s)) {
    return invalid(text);
  }
  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // Each digit is weighted by a falling scale: ".25" gives 2×100'000'000 + 5×10'000'000 =
    // 250'000'000. After nine digits the scale is 0.
    std::uint32_t scale = 100'000'000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += static_cast<std::uint32_t>(text[pos] - '0') * scale;  // digits past the ninth are dropped
      scale /= 10;
      ++pos;
    }
    if (pos == start) return invalid(text);
  }
  if (pos >= text.size()) return invalid(text);
  int offset_minutes = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int oh = 0, om = 0;
    // The pos + 3 check keeps text[pos + 3] in range. The offset must be hh:mm, with hours up to
    // 23 and minutes up to 59.
    if (!digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
      return invalid(text);
    }
    // For example, "-05:30" gives -330.
    offset_minutes = (oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return invalid(text);
  }
  if (pos != text.size()) return invalid(text);

  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() refuses dates such as February 30.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return invalid(text);
  // A leap second (60) is kept as the following instant.
  const sys_seconds local = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
  // For example, "10:00+02:00" becomes 08:00 UTC.
  return UtcTime{local - minutes{offset_minutes}, nanos};
}

}  // namespace zu
