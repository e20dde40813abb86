// Pure parts of the crash trials: when to kill the update, and what it was
// doing at that moment, read from its output lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool_process.h"

namespace zu::test {

struct TimeWindow {
  Seconds from;
  Seconds to;
};

struct KillMoment {
  std::uint64_t seed;
  Seconds at;
  bool aimed;  // drawn inside an archive rewrite, not over the whole run
};

// The first `spread` moments cover the whole run, one drawn in each of
// `spread` equal slices of it; the next `aimed` ones fall inside `windows`.
// Each moment depends only on its seed (base_seed + its index) and the times.
std::vector<KillMoment> kill_moments(std::uint64_t base_seed, int spread, int aimed, Seconds run_length,
                                     const std::vector<TimeWindow>& windows);

// When a run rewrote its GRF archive for each bundle of archive entries: from
// the output of the bundle's last entry to the next line.
std::vector<TimeWindow> rewrite_windows(const std::vector<OutputLine>& lines);

// What an update was doing when its output stopped, e.g. "plan",
// "download bundles/loose.zpk", "apply bundles/loose.zpk 3/12",
// "rewrite bundles/grf-model.zpk", "raw raw/video/intro.bik".
std::string phase_at_end(const std::vector<OutputLine>& lines);

}  // namespace zu::test
