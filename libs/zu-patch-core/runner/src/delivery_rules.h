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

// The manifest's files as the vetting of bundle tables looks them up.
struct PublishedFiles {
  std::string default_grf;  // the archive of GRF files that name none
  // By state key; one path may be listed as a loose file and as entries of
  // several archives.
  std::multimap<std::string, const ManifestFile*> by_path;
  // Every file's target_key, to tell an alias of a listed item (another
  // spelling of its path) from an entry the manifest does not list at all.
  std::set<std::string> targets;
};
PublishedFiles index_published(const Manifest& manifest, std::string_view default_grf);

// Whether two bundle or raw names from the manifest name one download (one
// URL, one file in the work folder): "/b/x.zpk" and "b/x.zpk" do.
std::string download_key(std::string_view name);

// What becomes of one entry of a bundle's table.
enum class EntryFate {
  apply,             // the manifest routes this path through this bundle
  unlisted,          // no manifest file has this path
  alias,             // another spelling of a listed item (letter case, ".", "//")
  routed_elsewhere,  // listed, but delivered by another bundle or as a raw file
};

struct EntryRoute {
  EntryFate fate = EntryFate::unlisted;
  const ManifestFile* file = nullptr;  // the file it settles, for `apply`
};

// Checks a bundle's table before anything of it is decoded and decides, per
// entry in table order, what becomes of it. An entry is applied only when
// the manifest routes its exact path through this bundle; it must then carry
// that file's digest and size, its kind and the same GRF archive (archive
// names compared once resolved in `game_dir`), or the bundle is refused.
// Every other entry is skipped, signed bundle or not. An unsigned bundle is
// refused besides when an entry is not a listed path with the manifest's
// digest, size, kind and archive (wherever the manifest routes it).
Result<std::vector<EntryRoute>> vet_bundle_table(const std::filesystem::path& game_dir, const PublishedFiles& published,
                                                 std::string_view bundle_name, std::span<const BundleTableEntry> table,
                                                 bool signature_checked);

// Whether a rollback: a manifest older than the installed client. Refused
// with ErrorKind::rollback_refused and params {offered, installed}, from
// which the window and the tool word the refusal for the player.
Status refuse_rollback(std::uint32_t manifest_version, std::uint32_t installed_version);

// The pending files no delivery settled, in plan order: an error naming the
// first of them and their number, or ok when every one was settled.
// `settled` holds the target_key of each delivered file.
Status require_settled(std::span<const ManifestFile> pending, const std::set<std::string>& settled,
                       std::string_view default_grf);

}  // namespace zu
