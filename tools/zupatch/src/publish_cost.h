// What a release costs its players in bytes: a player who installed the
// previous publication downloads the bundles and raw files that hold the
// files whose check now finds them changed or new; a fresh install downloads
// every bundle and raw file. Pure rules over the manifests, so the figures
// are tested without publishing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "zu/manifest.h"

namespace zupatch {

struct Download {
  std::uint64_t bytes = 0;
  std::size_t bundles = 0;
  std::size_t raw_files = 0;
};

// A bundle's content bytes: those of the entries the manifest takes from it
// (live) and those of all its entries.
struct BundleContent {
  std::uint64_t live = 0;
  std::uint64_t total = 0;
};

struct ReleaseCost {
  Download fresh;                  // every bundle and raw file of the release
  std::optional<Download> update;  // from the previous release, when there was one
  // Content bytes of the bundles a fresh install fetches, and how many of
  // them the manifest routes elsewhere (entries the launcher skips).
  std::uint64_t bundle_content = 0;
  std::uint64_t bundle_dead = 0;
};

// `published_sizes` gives the size of every bundle and raw file by its
// published name, `bundle_contents` the content bytes of every bundle. A file counts as unchanged for a player of
// `previous` when that release had it at the same path (compared as the check compares them), with the same target and
// hash: the check then finds it in place.
ReleaseCost release_cost(const zu::Manifest& release, const std::optional<zu::Manifest>& previous,
                         const std::map<std::string, std::uint64_t>& published_sizes,
                         const std::map<std::string, BundleContent>& bundle_contents = {});

// Three lines: "a fresh install downloads N bytes (B bundles, R raw files)",
// "a player on client V downloads ..." (or that there was no previous
// publication in the output folder) and the dead share of the bundles a
// fresh install fetches.
std::string describe_cost(const ReleaseCost& cost, const std::optional<zu::Manifest>& previous);

}  // namespace zupatch
