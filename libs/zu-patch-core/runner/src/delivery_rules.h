// The rules that bind what a bundle delivers to the signed manifest: which
// entries may be applied and where, and which pending files a run settled.
// Pure: nothing here touches a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zu/bundle.h"
#include "zu/error.h"
#include "zu/manifest.h"

namespace zu {

// The manifest's files by state key.
using PublishedFiles = std::map<std::string, const ManifestFile*>;
PublishedFiles index_published(const Manifest& manifest);

// Checks a bundle's table before anything of it is decoded. An entry whose
// path the manifest lists must carry that file's digest and size, its kind
// and the same GRF archive (the entry's name, or the default, naming the
// manifest's `target_grf`, or the default). An entry for a path the manifest
// does not list is accepted only from a bundle whose signature was checked.
// Archive names are compared once resolved in `game_dir`.
Status vet_bundle_table(const std::filesystem::path& game_dir, std::string_view default_grf,
                        const PublishedFiles& published, std::string_view bundle_name,
                        std::span<const BundleTableEntry> table, bool signature_checked);

// Whether a rollback: a manifest older than the installed client. The
// message is in the launcher's language, for the player.
Status refuse_rollback(std::uint32_t manifest_version, std::uint32_t installed_version);

// The pending files no delivery settled, in plan order: an error naming the
// first of them and their number, or ok when every one was settled.
Status require_settled(std::span<const ManifestFile> pending, const std::set<std::string>& settled);

}  // namespace zu
