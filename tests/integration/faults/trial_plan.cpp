/*
 * Pure helpers for the crash trials, fed with the output lines of one reference run: kill_moments
 * turns seeds into kill times, each counted from the last output line at or before it, and
 * rewrite_windows gives the aimed ones their targets by matching archive change times to the
 * rewrite line. phase_at_end reads a stopped run's last line and the last stage header before it
 * to name where the run stopped.
 */
#include "trial_plan.h"

#include <fmt/format.h>

#include <optional>
#include <regex>

namespace zu::test {
namespace {

// Scrambles a 64-bit number so that nearby seeds give unrelated results; each result depends only
// on its input, which makes every kill moment reproducible from its seed.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) from a seed.
double unit(std::uint64_t seed) { return static_cast<double>(mix(seed) >> 11) * 0x1.0p-53; }

// Group 3 of stage_line is the stage name; entry_line is the same form indented by two spaces,
// with groups 1 and 2 being the entry's position and total.
const std::regex stage_line(R"(^\[(\d+)/(\d+)\] (.+)$)");
const std::regex entry_line(R"(^  \[(\d+)/(\d+)\] (.+)$)");

}  // namespace

// Spread moment i falls in the slice [i/spread, (i+1)/spread) of run_length: with 10 s, spread 4,
// i = 1 and unit 0.5, it lands at 1.5/4 × 10 = 3.75 s.
std::vector<KillMoment> kill_moments(std::uint64_t base_seed, int spread, int aimed,
                                     const std::vector<OutputLine>& reference, Seconds run_length,
                                     const std::vector<RewriteWindow>& windows) {
  std::vector<KillMoment> moments;
  for (int i = 0; i < spread; ++i) {
    const std::uint64_t seed = base_seed + static_cast<std::uint64_t>(i);
    const Seconds at = run_length * ((i + unit(seed)) / spread);
    // Until a line is found the anchor stays empty and `after` equals `at`, so a moment before the
    // first line counts from the start.
    KillMoment m{seed, at, {}, at, false};
    for (const auto& line : reference) {
      // Stops at the first later line, which relies on the reference lines being in time order.
      if (line.at > at) break;
      m.anchor = line.text;
      m.after = at - line.at;
    }
    moments.push_back(m);
  }
  // Aimed seeds continue after the spread ones, so no seed is used twice; with no windows no aimed
  // moment is made.
  for (int i = 0; i < aimed && !windows.empty(); ++i) {
    const std::uint64_t seed = base_seed + static_cast<std::uint64_t>(spread + i);
    // The window is picked from a different hash of the seed than the offset below, so the two
    // draws do not move together.
    const auto& w = windows[mix(seed ^ 0xa11ed) % windows.size()];
    const Seconds after = w.length * unit(seed);
    moments.push_back({seed, w.first_change + after, w.anchor, after, true});
  }
  return moments;
}

// Windows are taken only between a rewrite line and the line after it; a rewrite line that is last
// in the output is skipped. Example: lines at 2.0 s and 5.0 s, changes 1.5, 2.5, 4.0, 6.0 give
// first change 2.5 and length 1.5.
std::vector<RewriteWindow> rewrite_windows(const std::vector<OutputLine>& lines, const std::vector<Seconds>& changes) {
  std::vector<RewriteWindow> windows;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].text != grf_rewrite_line) continue;
    std::optional<Seconds> first;
    Seconds last{};
    for (const Seconds c : changes) {
      if (c <= lines[i].at || c > lines[i + 1].at) continue;
      if (!first) first = c;
      last = c;
    }
    if (first) windows.push_back({lines[i].text, lines[i].at, *first, last - *first});
  }
  return windows;
}

// The last stage header anywhere in the output names the stage; the last line alone picks the
// phase, tested in this order. For example "[2/5] bundles/loose.zpk" then "  [3/12] x" gives
// "apply bundles/loose.zpk 3/12".
std::string phase_at_end(const std::vector<OutputLine>& lines) {
  if (lines.empty()) return "start";
  std::string stage;
  for (const auto& line : lines) {
    std::smatch m;
    if (std::regex_match(line.text, m, stage_line)) stage = m[3];
  }
  const std::string& last = lines.back().text;
  std::smatch m;
  if (last == "Descargando manifiesto...") return "manifest";
  if (last.starts_with("Manifiesto v") || last.ends_with("por actualizar")) return "plan";
  // Before any stage header the stage is empty and this gives "download ".
  if (last.starts_with("GET ")) return "download " + stage;
  if (std::regex_match(last, m, stage_line)) {
    // Here the last line is the stage header itself, so `stage` already holds its name.
    return (stage.starts_with("raw/") ? "raw " : "download ") + stage;
  }
  if (std::regex_match(last, m, entry_line)) return fmt::format("apply {} {}/{}", stage, m[1].str(), m[2].str());
  if (last == grf_rewrite_line) return "rewrite";
  if (last == "Parcheo completado.") return "exit";
  return "after \"" + last + "\"";
}

}  // namespace zu::test
