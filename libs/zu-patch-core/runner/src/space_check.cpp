#include "space_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "grf_stage.h"
#include "space_need.h"
#include "zu/grf.h"
#include "zu/platform/disk_space.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {

Status check_disk_space(const std::filesystem::path& game_dir, std::string_view default_grf, const Manifest& manifest,
                        const std::vector<PendingFile>& pending, const std::filesystem::path& work, bool atomic) {
  const UpdateFootprint footprint = update_footprint(manifest.files, pending);
  std::uint64_t largest_rewrite = 0;
  std::uint64_t grf_total = 0;
  for (const auto& [grf_name, incoming] : footprint.grf_incoming) {
    grf_total += incoming;
    // A name that does not resolve fails later with the safe-path message.
    const auto archive = grf_archive_path(game_dir, default_grf, grf_name);
    if (!archive.ok()) continue;
    std::error_code ec;
    const auto size = platform::file_system::file_size(*archive, ec);
    // An archive whose header cannot be read is rebuilt whole (or fails
    // later with the reader's error): its full size is the room to keep.
    const auto span = ec ? Result<std::uint64_t>(0) : table_span(*archive);
    const bool whole = atomic || !span.ok();
    largest_rewrite = std::max(largest_rewrite, rewrite_room(ec ? 0 : size, span.ok() ? *span : 0, incoming, whole));
  }
  const std::uint64_t needed =
      space_needed(footprint.download, largest_rewrite, grf_total, footprint.grf_largest, grf_stage_default_budget);
  for (const auto& folder : {work, game_dir}) {
    std::uint64_t free_bytes = 0;
    if (auto ec = platform::free_disk_space(folder, free_bytes)) {
      return Error(ec.message()).context(fmt::format("free space of {}", platform::path_to_utf8(folder)));
    }
    ZU_TRY(require_free_space(platform::path_to_utf8(folder), needed, free_bytes));
  }
  return ok();
}

}  // namespace zu
