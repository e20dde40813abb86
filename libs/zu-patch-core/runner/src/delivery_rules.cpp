#include "delivery_rules.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>

#include "zu/check.h"
#include "zu/hash.h"

namespace zu {
namespace {

// The archive each GRF name resolves to in the game folder (nullopt: it does
// not resolve), worked out once per name: a bundle's entries name the same
// few archives, and each resolution walks the file system.
class ArchiveResolver {
 public:
  ArchiveResolver(const std::filesystem::path& game_dir, std::string_view default_grf)
      : game_dir_(game_dir), default_grf_(default_grf) {}

  const std::optional<std::filesystem::path>& operator()(const std::optional<std::string>& name) {
    const std::string key = name.value_or("");
    auto it = resolved_.find(key);
    if (it == resolved_.end()) {
      auto path = grf_archive_path(game_dir_, default_grf_, name);
      it = resolved_.emplace(key, path.ok() ? std::optional(*path) : std::nullopt).first;
    }
    return it->second;
  }

 private:
  const std::filesystem::path& game_dir_;
  std::string_view default_grf_;
  std::map<std::string, std::optional<std::filesystem::path>> resolved_;
};

// What differs between an entry and its manifest file, or nullptr.
const char* mismatch(ArchiveResolver& archive_of, const BundleTableEntry& entry, const ManifestFile& file) {
  const auto digest = parse_hash_hex(file.hash);
  if (!digest.ok() || *digest != entry.digest) return "digest";
  if (entry.size != file.size) return "size";
  const bool grf = entry.kind == BundleEntryKind::grf_entry;
  if (grf != (file.target == FileTarget::grf)) return "kind";
  if (grf) {
    std::optional<std::string> entry_archive;
    if (entry.grf_name) entry_archive = std::string(*entry.grf_name);
    const auto& named = archive_of(entry_archive);
    const auto& published = archive_of(file.target_grf);
    if (!named || !published || *named != *published) return "GRF archive";
  }
  return nullptr;
}

}  // namespace

PublishedFiles index_published(const Manifest& manifest) {
  PublishedFiles published;
  for (const auto& file : manifest.files) published.emplace(state_key(file.path), &file);
  return published;
}

Status vet_bundle_table(const std::filesystem::path& game_dir, std::string_view default_grf,
                        const PublishedFiles& published, std::string_view bundle_name,
                        std::span<const BundleTableEntry> table, bool signature_checked) {
  ArchiveResolver archive_of(game_dir, default_grf);
  for (const auto& entry : table) {
    const auto it = published.find(state_key(entry.path));
    if (it == published.end()) {
      if (signature_checked) continue;
      return Error(
          fmt::format("unsigned bundle {} holds {}, which the manifest does not vouch for", bundle_name, entry.path));
    }
    if (const char* what = mismatch(archive_of, entry, *it->second)) {
      return Error(
          fmt::format("bundle {} does not match the manifest for {}: the {} differs", bundle_name, entry.path, what));
    }
  }
  return ok();
}

Status refuse_rollback(std::uint32_t manifest_version, std::uint32_t installed_version) {
  if (manifest_version >= installed_version) return ok();
  // Runner messages are shown as they are, so this one carries both of the
  // launcher's languages, like the disk-space refusal.
  return Error(fmt::format(
      "El servidor publica la versión {0} del cliente, anterior a la instalada ({1}): no se vuelve a una versión "
      "anterior. / The server publishes client version {0}, older than the installed one ({1}): the launcher "
      "does not go back to an earlier version.",
      manifest_version, installed_version));
}

Status require_settled(std::span<const ManifestFile> pending, const std::set<std::string>& settled) {
  const ManifestFile* first = nullptr;
  std::size_t count = 0;
  for (const auto& file : pending) {
    if (settled.contains(state_key(file.path))) continue;
    if (first == nullptr) first = &file;
    ++count;
  }
  if (first == nullptr) return ok();
  return Error(fmt::format("{} pending file(s) not delivered, the first: {}", count, first->path));
}

}  // namespace zu
