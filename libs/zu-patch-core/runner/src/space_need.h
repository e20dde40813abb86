// How much disk an update needs before it starts: what it downloads into the
// work folder, the largest archive rewrite's temporary room and the GRF
// content staged beyond the memory budget. Pure: nothing here touches a file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "zu/check.h"
#include "zu/error.h"
#include "zu/manifest.h"

namespace zu {

struct UpdateFootprint {
  std::uint64_t download = 0;  // every bundle the plan fetches, whole, and the raw files
  // New content bound for each GRF archive (by the manifest's target_grf;
  // none for the default archive).
  std::map<std::optional<std::string>, std::uint64_t> grf_incoming;
  std::uint64_t grf_largest = 0;  // the largest single GRF entry
};

// A bundle is fetched whole, so each of its files counts, pending or not;
// sizes are the content's (a bundle is compressed, so this errs high).
UpdateFootprint update_footprint(std::span<const ManifestFile> files, std::span<const PendingFile> pending);

// The room an archive's update may take on its volume. An atomic update
// writes the whole new archive beside the old one, and so does an update
// that would pass the format's 4 GiB (it is made as a compaction). A
// copy-on-write update adds only the new entries and a new table after the
// live data: twice the current table span (it grows with the new names)
// and a MiB for padding and the trailer errs high.
std::uint64_t rewrite_room(std::uint64_t archive_size, std::uint64_t table_span, std::uint64_t incoming, bool atomic);

// Downloads, plus the largest rewrite, plus the most content the stage can
// put in the work folder: all but what it holds in memory at least, which
// the budget less the largest entry and its compression room gives.
std::uint64_t space_needed(std::uint64_t download, std::uint64_t largest_rewrite, std::uint64_t grf_total,
                           std::uint64_t grf_largest, std::uint64_t memory_budget);

// Fails with ErrorKind::no_space when `free_bytes` on the volume of `folder`
// is less than `needed`; its params are the folder and both figures as
// shown ("3.0 GiB"), from which the window and the tool word the refusal.
Status require_free_space(std::string_view folder, std::uint64_t needed, std::uint64_t free_bytes);

}  // namespace zu
