// Hashing the files whose content decides whether they are pending, on
// every core: loose files one by one, GRF items in groups of neighbours in
// their archive, each worker reusing its own buffers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "zu/error.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/manifest.h"

namespace zu {

// A manifest file whose content must be hashed, with what the hashing needs:
// a loose file's resolved place (none when it does not resolve), a GRF
// item's open archive (null when it cannot be opened).
struct ContentCheck {
  std::size_t file = 0;  // index into the manifest files
  std::optional<std::filesystem::path> loose;
  const GrfArchive* archive = nullptr;
};

// For each check, in order, whether the current content has the manifest
// hash (1) or not (0). Anything that cannot be read counts as not. An
// archive cannot hold an empty entry, so an empty GRF item matches when its
// archive has no entry of that name (or cannot be opened). `cancelled` is
// asked by every worker between units and pieces of a file; once it says
// so the hashing stops with hashing_cancelled().
Result<std::vector<char>> contents_match(std::span<const ManifestFile> files, std::span<const ContentCheck> checks,
                                         const CancelCheck& cancelled = {});

}  // namespace zu
