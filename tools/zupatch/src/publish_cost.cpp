/*
 * Computes what a release costs its players in download bytes. Each file's bundle or raw name goes
 * into a set, so a delivery shared by many files counts once, and sizes are looked up by published
 * name. Files of the previous manifest are matched by a normalized key to find what an updating
 * player fetches. describe_cost renders the result as text.
 */
#include "publish_cost.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "zu/check.h"

namespace zupatch {
namespace {

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// How a player's check knows a file: its state key, its target and its
// hash text without the optional prefix, in lower case.
using FileKey = std::tuple<std::string, zu::FileTarget, std::string>;

FileKey key_of(const zu::ManifestFile& file) {
  // The hash is lowercased before the prefix test, so "BLAKE3:AB", "blake3:ab" and "ab" all give
  // the same key.
  std::string hash = lower_ascii(file.hash);
  if (hash.starts_with("blake3:")) hash.erase(0, 7);
  return {zu::state_key(file.path), file.target, hash};
}

// The bundles and raw files that deliver `files`, each counted once.
Download download_of(const std::vector<const zu::ManifestFile*>& files,
                     const std::map<std::string, std::uint64_t>& published_sizes) {
  std::set<std::string> bundles;
  std::set<std::string> raws;
  for (const auto* f : files) {
    // A file marked raw with no raw name, or bundle with no bundle name, adds nothing to the
    // download.
    if (f->delivery == zu::DeliveryKind::raw && f->raw) raws.insert(*f->raw);
    if (f->delivery == zu::DeliveryKind::bundle && f->bundle) bundles.insert(*f->bundle);
  }
  Download d;
  d.bundles = bundles.size();
  d.raw_files = raws.size();
  for (const auto* names : {&bundles, &raws}) {
    for (const auto& name : *names) {
      const auto it = published_sizes.find(name);
      // A name missing from published_sizes still counts toward the bundle or raw-file number but
      // adds no bytes.
      if (it != published_sizes.end()) d.bytes += it->second;
    }
  }
  return d;
}

std::string describe(const Download& d) {
  return fmt::format("{} bytes ({} bundles, {} raw files)", d.bytes, d.bundles, d.raw_files);
}

}  // namespace

ReleaseCost release_cost(const zu::Manifest& release, const std::optional<zu::Manifest>& previous,
                         const std::map<std::string, std::uint64_t>& published_sizes,
                         const std::map<std::string, BundleContent>& bundle_contents) {
  std::vector<const zu::ManifestFile*> all;
  std::set<std::string> fetched;
  for (const auto& f : release.files) {
    all.push_back(&f);
    if (f.delivery == zu::DeliveryKind::bundle && f.bundle) fetched.insert(*f.bundle);
  }
  ReleaseCost cost;
  cost.fresh = download_of(all, published_sizes);
  for (const auto& name : fetched) {
    const auto it = bundle_contents.find(name);
    // Bundles with no content figures are left out of both content and dead bytes.
    if (it == bundle_contents.end()) continue;
    cost.bundle_content += it->second.total;
    // Live is clamped to total so the subtraction cannot wrap: live 120 with total 100 adds 0 dead
    // bytes.
    cost.bundle_dead += it->second.total - std::min(it->second.live, it->second.total);
  }
  if (previous) {
    std::set<FileKey> had;
    for (const auto& f : previous->files) had.insert(key_of(f));
    std::vector<const zu::ManifestFile*> changed;
    for (const auto* f : all) {
      // Only files of the new release are walked, so a file dropped since the previous release
      // costs nothing. A file whose path key, target or hash differs from every previous entry is
      // counted as a download.
      if (!had.contains(key_of(*f))) changed.push_back(f);
    }
    cost.update = download_of(changed, published_sizes);
  }
  return cost;
}

std::string describe_cost(const ReleaseCost& cost, const std::optional<zu::Manifest>& previous) {
  std::string text = fmt::format("a fresh install downloads {}\n", describe(cost.fresh));
  if (previous && cost.update) {
    text += fmt::format("a player on client {} downloads {}\n", previous->client_version, describe(*cost.update));
  } else {
    text += "no previous publication in the output folder\n";
  }
  // In tenths of a percent, computed in integers so the line is the same
  // everywhere.
  const std::uint64_t permille = cost.bundle_content == 0 ? 0 : cost.bundle_dead * 1000 / cost.bundle_content;
  // The permille is truncated, not rounded: 1234 dead of 5000 content bytes gives 246, printed as
  // "24.6%". Zero content bytes prints "0.0%".
  text += fmt::format("dead share of the bundles a fresh install fetches: {}.{}% ({} of {} content bytes)\n",
                      permille / 10, permille % 10, cost.bundle_dead, cost.bundle_content);
  return text;
}

}  // namespace zupatch
