// How `zupatch publish` lays a client out: which files go where (loose file
// or GRF entry), how each is delivered (in a bundle or as a raw file), and
// which bundle holds it. Pure rules, no I/O, so republishing is predictable.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish_description.h"
#include "zu/error.h"
#include "zu/manifest.h"

namespace zupatch {

// A file of the client folder: its path relative to the folder with forward
// slashes, its size and BLAKE3 hex.
struct SourceFile {
  std::string path;
  std::uint64_t size = 0;
  std::string hash;
};

struct PlannedFile {
  std::size_t source = 0;  // index into the source list
  std::string path;        // as published: relative path or GRF entry name
  zu::FileTarget target = zu::FileTarget::filesystem;
  std::string grf;  // the archive, for GRF entries
  zu::DeliveryKind delivery = zu::DeliveryKind::bundle;
  std::string group;  // bundle group
  // The previous publication's bundle it stays in; empty when it goes into
  // one of the plan's new bundles (or is raw).
  std::string kept_bundle;
};

// One bundle to write: its group and its files (indexes into the plan) in
// the order they go into the bundle.
struct PlannedBundle {
  std::string group;
  std::vector<std::size_t> files;
};

// A bundle of the previous publication that this one keeps: its published
// name, the content bytes of the entries the new manifest still takes from
// it, and the content bytes of all its entries.
struct KeptBundle {
  std::string name;
  std::uint64_t live_bytes = 0;
  std::uint64_t content_bytes = 0;
};

struct PublishPlan {
  std::vector<PlannedFile> files;      // in source order, excluded files left out
  std::vector<PlannedBundle> bundles;  // new bundles, to write
  std::vector<KeptBundle> kept;        // by name
};

// One entry of a previous bundle's table, as the launcher matches it against
// the manifest.
struct PreviousEntry {
  zu::FileTarget target = zu::FileTarget::filesystem;
  std::string grf;  // the archive, for GRF entries
  std::string path;
  std::string hash;  // BLAKE3, lowercase hex
  std::uint64_t size = 0;
};

// What an incremental publication may keep: the previous manifest (its
// signature verified) and the tables of its bundles that are still in the
// output folder with a valid signature, by the name the manifest uses.
struct PreviousPublication {
  zu::Manifest manifest;
  std::map<std::string, std::vector<PreviousEntry>> bundles;
};

// Whether `path` matches `pattern`: without wildcards, the path itself or
// anything below it as a folder; otherwise "*" stands for any characters but
// "/", "**" for any characters, "?" for one character but "/".
bool path_matches(std::string_view pattern, std::string_view path);

// Lays out the sources (sorted by path). Errors: a group name other than
// letters, digits, "-" and "_"; two files published under the same target
// and path.
// With `previous` and an incremental description, a file stays in its
// previous bundle when the previous manifest had it at the same path, target
// and archive with the same hash, delivered by a bundle that is still there
// and holds that very entry; a kept bundle whose live share falls below
// `repack_below_percent` is given up and its live files are packed again.
// Only the files not kept are cut into new bundles (same cut rules).
zu::Result<PublishPlan> plan_publish(const ReleaseDescription& description, const std::vector<SourceFile>& sources,
                                     const PreviousPublication* previous = nullptr);

// The name a bundle is published under: "bundles/<group>-<first 16 hex
// digits of its bytes' BLAKE3>.zpk".
std::string bundle_name(std::string_view group, std::string_view bundle_hash_hex);

// The name a raw file is published under: "raw/<its content's BLAKE3 hex>".
std::string raw_name(std::string_view hash_hex);

}  // namespace zupatch
