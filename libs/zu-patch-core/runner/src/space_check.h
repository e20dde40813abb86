// The disk check an update makes before it downloads anything.
#pragma once

#include <filesystem>
#include <vector>

#include "zu/build_config.h"
#include "zu/check.h"
#include "zu/error.h"
#include "zu/manifest.h"

namespace zu {

// Compares what the update needs (see space_need.h) with the free space of
// the work folder's volume and of the game folder's volume.
Status check_disk_space(const PatchContext& context, const Manifest& manifest, const std::vector<PendingFile>& pending,
                        const std::filesystem::path& work);

}  // namespace zu
