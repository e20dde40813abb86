/*
 * Vets each entry of a bundle's table against the manifest and checks a run's versions and
 * outcome. index_published builds the lookup once per manifest. vet_bundle_table then takes each
 * table entry, finds the manifest files under the same state key, picks the one routed through
 * this bundle, and compares digest, size and place. Archive names are resolved through an
 * ArchiveResolver that lives for one table. refuse_rollback and require_settled are standalone
 * checks on version numbers and on the target keys a run delivered.
 */
#include "delivery_rules.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>

#include "zu/check.h"
#include "zu/hash.h"
#include "zu/paths.h"
#include "zu/platform/utf8_path.h"
#include "zu/target_names.h"

namespace zu {
namespace {

// The archive each GRF name resolves to in the game folder (nullopt: it does
// not resolve), worked out once per name: a bundle's entries name the same
// few archives, and each resolution walks the file system.
class ArchiveResolver {
 public:
  ArchiveResolver(const std::filesystem::path& game_dir, std::string_view default_grf)
      : game_dir_(game_dir), default_grf_(default_grf) {}

  // Returns a reference into the map. std::map keeps references valid across later inserts, so
  // place_mismatch can hold the first result while resolving the second.
  const std::optional<std::filesystem::path>& operator()(const std::optional<std::string>& name) {
    const std::string key = name.value_or("");
    auto it = resolved_.find(key);
    if (it == resolved_.end()) {
      auto path = grf_archive_path(game_dir_, default_grf_, name);
      // A failed resolution is cached as nullopt too, so it is not retried for the rest of the
      // table.
      it = resolved_.emplace(key, path.ok() ? std::optional(*path) : std::nullopt).first;
    }
    return it->second;
  }

 private:
  // Held by reference: the resolver must not outlive the path it was built with. In
  // vet_bundle_table it lives on the stack beside its parameter.
  const std::filesystem::path& game_dir_;
  std::string_view default_grf_;
  std::map<std::string, std::optional<std::filesystem::path>> resolved_;
};

// Where an entry would go differs from a manifest file: "kind", "GRF
// archive", or nullptr.
const char* place_mismatch(ArchiveResolver& archive_of, const BundleTableEntry& entry, const ManifestFile& file) {
  const bool grf = entry.kind == BundleEntryKind::grf_entry;
  // An entry is GRF exactly when the file targets a GRF archive; any other pairing is a kind
  // mismatch.
  if (grf != (file.target == FileTarget::grf)) return "kind";
  if (grf) {
    std::optional<std::string> entry_archive;
    if (entry.grf_name) entry_archive = std::string(*entry.grf_name);
    const auto& named = archive_of(entry_archive);
    const auto& published = archive_of(file.target_grf);
    // An archive that does not resolve on either side is a mismatch, even when neither resolves.
    if (!named || !published) return "GRF archive";
    // One archive by two spellings (letter case, "./") is one file on Windows.
    if (*named != *published &&
        loose_file_key(platform::path_to_utf8(*named)) != loose_file_key(platform::path_to_utf8(*published))) {
      return "GRF archive";
    }
  }
  return nullptr;
}

// What differs between an entry and its manifest file, or nullptr.
const char* mismatch(ArchiveResolver& archive_of, const BundleTableEntry& entry, const ManifestFile& file) {
  // A manifest hash that does not parse counts as a digest mismatch. The checks run in the order
  // digest, size, place, and the first difference is the one reported.
  const auto digest = parse_hash_hex(file.hash);
  if (!digest.ok() || *digest != entry.digest) return "digest";
  if (entry.size != file.size) return "size";
  return place_mismatch(archive_of, entry, file);
}

Error does_not_match(std::string_view bundle_name, std::string_view path, const char* what) {
  return Error(fmt::format("bundle {} does not match the manifest for {}: the {} differs", bundle_name, path, what));
}

// The target_key of the item an entry claims to be.
std::string claimed_target(const PublishedFiles& published, const BundleTableEntry& entry) {
  std::optional<std::string> archive;
  if (entry.grf_name) archive = std::string(*entry.grf_name);
  const auto target = entry.kind == BundleEntryKind::grf_entry ? FileTarget::grf : FileTarget::filesystem;
  return target_key(target, archive, published.default_grf, entry.path);
}

}  // namespace

PublishedFiles index_published(const Manifest& manifest, std::string_view default_grf) {
  PublishedFiles published;
  published.default_grf = default_grf;
  for (const auto& file : manifest.files) {
    // One state key may hold several files: a loose file and entries of different archives.
    published.by_path.emplace(state_key(file.path), &file);
    published.targets.insert(target_key(file, default_grf));
  }
  return published;
}

std::string download_key(std::string_view name) {
  auto sanitized = sanitize_download_name(name);
  // A name that fails sanitizing is compared as written.
  return sanitized.ok() ? std::move(sanitized).value() : std::string(name);
}

Result<std::vector<EntryRoute>> vet_bundle_table(const std::filesystem::path& game_dir, const PublishedFiles& published,
                                                 std::string_view bundle_name, std::span<const BundleTableEntry> table,
                                                 bool signature_checked) {
  ArchiveResolver archive_of(game_dir, published.default_grf);
  const std::string this_bundle = download_key(bundle_name);
  const auto routed_here = [&](const ManifestFile& file) {
    return file.delivery == DeliveryKind::bundle && file.bundle && download_key(*file.bundle) == this_bundle;
  };
  std::vector<EntryRoute> routes;
  routes.reserve(table.size());
  for (const auto& entry : table) {
    const auto [first, last] = published.by_path.equal_range(state_key(entry.path));
    // The file routed here that this entry delivers: of the same kind and
    // archive when the path is listed more than once.
    const ManifestFile* here = nullptr;
    // The first file routed here is kept as a fallback, and a routed file at the entry's own place
    // replaces it and ends the search. Example: the path is routed here for archives A and B, and
    // the entry names B, so `here` becomes B. If no place matches, the fallback is kept, and
    // mismatch then reports "kind" or "GRF archive".
    for (auto it = first; it != last; ++it) {
      if (!routed_here(*it->second)) continue;
      const bool same_place = place_mismatch(archive_of, entry, *it->second) == nullptr;
      if (here == nullptr || same_place) here = it->second;
      if (same_place) break;
    }
    if (here != nullptr) {
      if (const char* what = mismatch(archive_of, entry, *here)) return does_not_match(bundle_name, entry.path, what);
      routes.push_back({EntryFate::apply, here});
      continue;
    }
    // The path is listed, but no listed file is routed through this bundle.
    if (first != last) {
      // An unsigned bundle holds only what the manifest vouches for.
      if (!signature_checked) {
        const char* what = "digest";
        // `what` starts non-null so the loop runs, and it stops at the first file that matches
        // fully. Example: the first file differs in size and the second matches, so the entry is
        // skipped. If none matches, the last file's difference is reported.
        for (auto it = first; it != last && what != nullptr; ++it) what = mismatch(archive_of, entry, *it->second);
        if (what != nullptr) return does_not_match(bundle_name, entry.path, what);
      }
      routes.push_back({EntryFate::routed_elsewhere, nullptr});
      continue;
    }
    if (!signature_checked) {
      return Error(
          fmt::format("unsigned bundle {} holds {}, which the manifest does not vouch for", bundle_name, entry.path));
    }
    // No file shares the entry's state key, but its target_key, built from the entry's own
    // spelling, may still equal a listed one.
    const bool alias = published.targets.contains(claimed_target(published, entry));
    routes.push_back({alias ? EntryFate::alias : EntryFate::unlisted, nullptr});
  }
  return routes;
}

Status refuse_rollback(std::uint32_t manifest_version, std::uint32_t installed_version) {
  // Equal versions pass; only a strictly older manifest is refused.
  if (manifest_version >= installed_version) return ok();
  return Error(fmt::format("client version {} is older than the installed {}", manifest_version, installed_version),
               ErrorKind::rollback_refused)
      .with_params({std::to_string(manifest_version), std::to_string(installed_version)});
}

Status require_settled(std::span<const ManifestFile> pending, const std::set<std::string>& settled,
                       std::string_view default_grf) {
  const ManifestFile* first = nullptr;
  std::size_t count = 0;
  // One pass counts every unsettled file and keeps the first in plan order.
  for (const auto& file : pending) {
    if (settled.contains(target_key(file, default_grf))) continue;
    if (first == nullptr) first = &file;
    ++count;
  }
  if (first == nullptr) return ok();
  return Error(fmt::format("{} pending file(s) not delivered, the first: {}", count, first->path));
}

}  // namespace zu
