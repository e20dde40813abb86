// The rules of `zupatch upload` that need no network: which objects a
// publication puts into the store and in what order, their cache headers,
// which may be skipped, and which a prune may delete.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/manifest.h"

namespace zupatch {

// The three steps of an upload, in the order they run. Each step starts only
// when every object of the previous one is confirmed in the store.
enum class UploadStep {
  content,   // bundles and raw files: named by their content, never change
  launcher,  // the launcher release: a fixed name whose bytes change
  manifest,  // the signed manifest: names everything above
};

struct UploadObject {
  std::string name;  // relative to the publication folder and the prefix, with '/'
  UploadStep step = UploadStep::content;
};

// The objects the manifest needs from the publication folder, each once,
// ordered by step and then by name, the manifest ("manifest.json") last.
// The launcher is included when its URL lies below the manifest's base URL.
// Errors: a bundle or raw name that is not a plain relative path.
zu::Result<std::vector<UploadObject>> upload_objects(const zu::Manifest& manifest);

// The names below the base URL a manifest needs in the store: its bundles,
// raw files and launcher (not the manifest itself).
std::set<std::string> needed_names(const zu::Manifest& manifest);

// "public, max-age=31536000, immutable" for content-named objects: a name is
// never reused for other bytes, so every cache may keep it for good.
// "no-cache" for the manifest and the launcher: their names stay while the
// bytes change, so a cache must ask again before it serves them.
std::string_view cache_control(UploadStep step);

// Whether an object must be sent: the launcher and the manifest always, a
// content-named object unless the store holds it with the same size.
bool needs_upload(UploadStep step, std::uint64_t local_size, std::optional<std::uint64_t> stored_size);

// The name a manifest is kept under in the store's history:
// "manifests/<BLAKE3 hex of its bytes>.json".
std::string history_name(std::string_view manifest_bytes);

struct HistoryEntry {
  std::string name;  // "manifests/<hex>.json"
  zu::Manifest manifest;
};

// Sorts the history newest first: by published_at, then client_version,
// then name (so equal stamps still give one order).
void order_newest_first(std::vector<HistoryEntry>& history);

// The names a prune deletes: those of `stored` (every name below the prefix)
// in the folders a publication writes (bundles/, raw/, launcher/,
// manifests/) that neither `current` nor one of the `keep` newest history
// manifests needs; the history files of those manifests and
// "manifest.json" always stay. Names outside those folders are never
// touched: the store may hold more than publications.
std::vector<std::string> prune_names(const std::vector<std::string>& stored, const zu::Manifest& current,
                                     std::vector<HistoryEntry> history, std::size_t keep);

}  // namespace zupatch
