// Pure parts of the crash trials: when to kill the update, and what it was
// doing at that moment, read from its output lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool_process.h"

namespace zu::test {

// The line an update prints before it rewrites its GRF archives.
inline constexpr std::string_view grf_rewrite_line = "Escribiendo archivos GRF...";

// When a run wrote its GRF archive, after every bundle was in.
struct RewriteWindow {
  std::string anchor;  // the rewrite line, after which the rewrite comes
  Seconds anchor_at;   // since the start of the run
  Seconds first_change;
  Seconds length;  // from the first to the last change of the archive's files
};

// A moment to kill an update, counted from an output line so that it lands
// in the same step of a run however long the steps before it took.
struct KillMoment {
  std::uint64_t seed;
  Seconds in_reference;  // when it falls in the reference run
  std::string anchor;    // the line it is counted from; empty: the start
  Seconds after;         // since that line, or since the archive's first change after it
  bool in_rewrite;       // counted from the archive's first change after the anchor line
};

// The first `spread` moments cover the reference run, one drawn in each of
// `spread` equal slices of its length; the next `aimed` ones fall inside the
// rewrites. Each moment depends only on its seed (base_seed + its index) and
// the reference run.
std::vector<KillMoment> kill_moments(std::uint64_t base_seed, int spread, int aimed,
                                     const std::vector<OutputLine>& reference, Seconds run_length,
                                     const std::vector<RewriteWindow>& windows);

// The rewrites of the GRF archive in a run: one per rewrite line after which
// the archive's files were seen changing before the next line. `changes` are
// the moments the archive's files were seen changed.
std::vector<RewriteWindow> rewrite_windows(const std::vector<OutputLine>& lines, const std::vector<Seconds>& changes);

// What an update was doing when its output stopped, e.g. "plan",
// "download bundles/loose.zpk", "apply bundles/loose.zpk 3/12",
// "rewrite", "raw raw/video/intro.bik".
std::string phase_at_end(const std::vector<OutputLine>& lines);

}  // namespace zu::test
