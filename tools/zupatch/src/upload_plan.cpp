/*
 * Plans an upload and a prune from manifests alone. upload_objects gathers bundle and raw names,
 * deduplicated and sorted by a std::set, and checks that each stays inside the prefix. It then
 * adds the launcher and finally manifest.json, giving the step order content, launcher, manifest.
 * needed_names feeds prune_names, which keeps what the current manifest and the newest `keep`
 * history manifests refer to and returns the other stored names in publication folders.
 * cache_control and needs_upload decide each object's header and whether it can be skipped.
 */
#include "upload_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "zu/hash.h"
#include "zu/paths.h"

namespace zupatch {
namespace {

constexpr std::string_view manifest_name = "manifest.json";
constexpr std::string_view publication_folders[] = {"bundles/", "raw/", "launcher/", "manifests/"};

// A name that stays inside the prefix: relative, '/'-separated, no empty,
// "." or ".." step.
bool plain_relative(std::string_view name) {
  // A backslash is refused so that a step such as ".." cannot hide behind another separator.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= lets the final step be checked, and a trailing '/' yields an empty last step. So "a/b"
  // passes, while "a/b/", "a//b" and "a/../b" fail.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view step = name.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

// The launcher's name below the base URL, when it is served from there.
std::optional<std::string> launcher_name(const zu::Manifest& manifest) {
  if (!manifest.optional || !manifest.optional->patcher) return std::nullopt;
  const std::string& url = manifest.optional->patcher->url;
  std::string base = manifest.base_url;
  if (!base.empty() && base.back() != '/') base += '/';
  if (!url.starts_with(base) || url.size() == base.size()) return std::nullopt;
  return url.substr(base.size());
}

}  // namespace

std::set<std::string> needed_names(const zu::Manifest& manifest) {
  std::set<std::string> names;
  for (const auto& file : manifest.files) {
    if (file.bundle) names.insert(*file.bundle);
    if (file.raw) names.insert(*file.raw);
  }
  if (auto launcher = launcher_name(manifest)) names.insert(std::move(*launcher));
  return names;
}

zu::Result<std::vector<UploadObject>> upload_objects(const zu::Manifest& manifest) {
  std::set<std::string> content;
  for (const auto& file : manifest.files) {
    // Pointers to both optionals let the bundle and raw names share one insert.
    for (const auto* name : {&file.bundle, &file.raw}) {
      if (*name) content.insert(**name);
    }
  }
  std::vector<UploadObject> objects;
  for (const auto& name : content) {
    // The first name that is not plain fails the whole plan, and no partial list is returned.
    if (!plain_relative(name)) return zu::Error(fmt::format("manifest names {}, not a plain relative name", name));
    objects.push_back({name, UploadStep::content});
  }
  if (auto launcher = launcher_name(manifest)) {
    if (!plain_relative(*launcher)) {
      return zu::Error(fmt::format("manifest names launcher {}, not a plain relative name", *launcher));
    }
    // A launcher whose name is also a content object is sent once, in the content step.
    if (!content.contains(*launcher)) objects.push_back({std::move(*launcher), UploadStep::launcher});
  }
  objects.push_back({std::string(manifest_name), UploadStep::manifest});
  return objects;
}

std::string_view cache_control(UploadStep step) {
  // Every step other than content, meaning the launcher and the manifest, gets no-cache.
  return step == UploadStep::content ? "public, max-age=31536000, immutable" : "no-cache";
}

bool needs_upload(UploadStep step, std::uint64_t local_size, std::optional<std::uint64_t> stored_size) {
  if (step != UploadStep::content) return true;
  // Only size is compared. A missing object or a different size is sent again.
  return !stored_size || *stored_size != local_size;
}

std::string history_name(std::string_view manifest_bytes) {
  // The name depends only on the bytes, so publishing identical manifest bytes twice yields one
  // history file.
  return fmt::format("manifests/{}.json", zu::hash_hex(zu::as_bytes(manifest_bytes)));
}

void order_newest_first(std::vector<HistoryEntry>& history) {
  std::sort(history.begin(), history.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
    // Comparing std::tie tuples with > sorts in descending lexicographic order, and the name
    // breaks ties between equal stamps and versions.
    return std::tie(a.manifest.published_at, a.manifest.client_version, a.name) >
           std::tie(b.manifest.published_at, b.manifest.client_version, b.name);
  });
}

std::vector<std::string> prune_names(const std::vector<std::string>& stored, const zu::Manifest& current,
                                     std::vector<HistoryEntry> history, std::size_t keep) {
  order_newest_first(history);
  std::set<std::string> needed = needed_names(current);
  needed.insert(std::string(manifest_name));
  // With keep 0 only the current manifest's names survive. A keep larger than the history keeps
  // every history manifest.
  for (std::size_t i = 0; i < history.size() && i < keep; ++i) {
    needed.insert(history[i].name);
    const auto names = needed_names(history[i].manifest);
    needed.insert(names.begin(), names.end());
  }
  std::vector<std::string> doomed;
  for (const auto& name : stored) {
    // Each folder ends in '/', so "bundlesX/a" does not match. Names outside the four folders
    // never reach doomed.
    const bool published = std::any_of(std::begin(publication_folders), std::end(publication_folders),
                                       [&](std::string_view folder) { return name.starts_with(folder); });
    if (published && !needed.contains(name)) doomed.push_back(name);
  }
  // The result is sorted, so the delete order does not depend on the order of `stored`.
  std::sort(doomed.begin(), doomed.end());
  return doomed;
}

}  // namespace zupatch
