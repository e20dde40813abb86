// The disk check an update makes before it downloads anything.
#pragma once

#include <filesystem>
#include <vector>

#include "zu/check.h"
#include "zu/error.h"
#include "zu/manifest.h"

namespace zu {

// Compares what the update needs (see space_need.h) with the free space of
// the work folder's volume and of the game folder's volume.
// GRF archives are resolved in `game_dir` (`default_grf` for items naming
// none); `atomic` says whether each archive is rewritten whole beside itself.
Status check_disk_space(const std::filesystem::path& game_dir, std::string_view default_grf, const Manifest& manifest,
                        const std::vector<PendingFile>& pending, const std::filesystem::path& work, bool atomic);

}  // namespace zu
