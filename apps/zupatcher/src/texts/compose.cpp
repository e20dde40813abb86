/*
 * Builds the window's composite texts from table texts and numbers. Sizes are shown in MiB with a
 * decimal comma, and times as seconds or minutes plus seconds. working_statistics chains format_mb
 * and format_remaining. shorten_failure_detail cuts long text on whole UTF-8 characters with
 * utf8_prefix_bytes, so the cut does not land inside a character.
 */
#include "texts/compose.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "zu/build_config.h"
#include "zu/platform/utf8.h"

namespace zu::app {
namespace {

constexpr double mib = 1048576.0;

// Length in bytes of the first `chars` UTF-8 characters of `text`.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  // Advances by each decoded character's byte length. It stops early when the text runs out, so a
  // short text returns its full size.
  for (; i < text.size() && chars > 0; --chars) i += platform::decode_utf8_at(text, i).length;
  return i;
}

}  // namespace

std::string format_mb(double bytes) {
  // "{:.1f}" always leaves the point second from the end. For 12582912 bytes, /1048576 gives
  // "12.0", and replacing size-2 gives "12,0".
  std::string text = fmt::format("{:.1f}", bytes / mib);
  text[text.size() - 2] = ',';
  return text;
}

std::string format_remaining(std::uint64_t seconds) {
  if (seconds < 60) return fmt::format("{} s", seconds);
  // 61 gives "1 min 01 s". The seconds are zero-padded to two digits.
  return fmt::format("{} min {:02} s", seconds / 60, seconds % 60);
}

std::string version_text(std::optional<std::uint32_t> version) {
  return version ? fmt::format("v{}", *version) : std::string("—");
}

std::string ready_detail(Language lang, std::optional<std::uint32_t> client_version) {
  return fmt::format("{} {} · {}", tr(lang, TextKey::version_label), version_text(client_version),
                     tr(lang, TextKey::ready_suffix));
}

std::string working_file_line(Language lang, std::string_view label, std::uint64_t index, std::uint64_t count) {
  return fmt::format("{} · {} {} {}", label, index, tr(lang, TextKey::of_word), count);
}

std::string working_statistics(std::uint64_t done, std::uint64_t total, double speed) {
  std::string out;
  // The shown total is max(total, done), so the done figure never appears larger than the total.
  // With total 0 only the done amount is written.
  if (total > 0) {
    out = fmt::format("{} / {} MB", format_mb(static_cast<double>(done)),
                      format_mb(static_cast<double>(std::max(total, done))));
  } else {
    out = fmt::format("{} MB", format_mb(static_cast<double>(done)));
  }
  // Speed and time left appear only above 1 byte per second, and the time only while bytes remain.
  // For example, done 0, total 10485760, speed 2097152 gives "0,0 / 10,0 MB · 2,0 MB/s · 5 s".
  if (speed > 1.0) {
    out += fmt::format(" · {} MB/s", format_mb(speed));
    if (done < total) {
      const double seconds = std::max(std::round(static_cast<double>(total - done) / speed), 0.0);
      out += " · " + format_remaining(static_cast<std::uint64_t>(seconds));
    }
  }
  return out;
}

std::string selfupdate_detail(Language lang, std::string_view label) {
  return fmt::format("{} · {}", label, tr(lang, TextKey::selfupdate_detail));
}

std::string badge_with_players(Language lang, std::uint32_t players) {
  return fmt::format("{} · {}", tr(lang, TextKey::badge_online), players);
}

std::string footer_text(Language lang, std::optional<std::uint32_t> client_version,
                        std::optional<std::uint32_t> server_version) {
  std::string out = fmt::format("{} {} · Launcher v{}", tr(lang, TextKey::footer_client), version_text(client_version),
                                zu::launcher_version());
  // An unknown client (nullopt) compares unequal to a known server version, so the server part is
  // added then too.
  if (server_version && client_version != server_version) {
    out += fmt::format(" · {} v{}", tr(lang, TextKey::footer_server), *server_version);
  }
  return out;
}

std::string percentage_text(double fraction) {
  // 0.374 gives round(37.4) = 37, shown as "37%".
  return fmt::format("{}%", static_cast<long long>(std::round(fraction * 100.0)));
}

std::string shorten_failure_detail(std::string_view detail, ErrorKind kind) {
  // The limit is counted in bytes, but the cut keeps 54 whole characters, then "…".
  if (detail.size() <= 56) return std::string(detail);
  if (kind == ErrorKind::start_failed) return "Error al iniciar el cliente";
  return std::string(detail.substr(0, utf8_prefix_bytes(detail, 54))) + "…";
}

std::string check_result_line(std::uint32_t server_version, std::uint64_t pending, std::uint64_t pending_bytes) {
  return fmt::format("Manifiesto v{}: {} archivo(s) por actualizar ({} MB)", server_version, pending,
                     format_mb(static_cast<double>(pending_bytes)));
}

}  // namespace zu::app
