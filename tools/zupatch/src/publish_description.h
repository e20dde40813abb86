// The release description `zupatch publish` reads: what the client is, where
// it will be served, and how its files are delivered. docs/PUBLISHING.md
// documents the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/manifest.h"

namespace zupatch {

// Files under `from` (a folder of the client, relative) become entries of
// GRF archive `archive`, named by their path below `from` with `prefix/`
// put in front when a prefix is given.
struct GrfRule {
  std::string from;
  std::string archive;
  std::string prefix;
};

// Files matched by any of `match` go into bundles of this group.
struct GroupRule {
  std::string name;
  std::vector<std::string> match;
};

struct LauncherRelease {
  std::string version;
  std::string file;  // relative to the description's folder, or absolute
};

struct ReleaseDescription {
  std::uint32_t client_version = 0;
  std::string base_url;
  std::string default_grf;
  std::optional<std::string> channel;
  std::optional<std::string> published_at;  // default: now, UTC
  std::optional<std::string> patcher_min_version;
  std::optional<std::string> news_url;
  std::optional<std::vector<zu::NewsEntry>> news;
  std::vector<GrfRule> grf;
  std::vector<GroupRule> groups;
  std::vector<std::string> raw;
  std::vector<std::string> exclude;
  std::uint64_t bundle_size = std::uint64_t{16} << 20;
  // Keep unchanged files in the bundles of the previous publication in the
  // output folder and pack only new and changed files. Off by default:
  // kept bundles then hold entries the manifest routes elsewhere, which
  // only launchers that apply just the routed entries accept.
  bool incremental = false;
  // An incremental publication repacks the live files of a kept bundle whose
  // live share (bytes the manifest still takes from it) falls below this
  // percentage of its content.
  std::uint32_t repack_below_percent = 50;
  std::optional<LauncherRelease> launcher;
};

// Strict reading: unknown or repeated members, wrong kinds and missing
// required members are errors that name the member.
zu::Result<ReleaseDescription> read_release_description(std::string_view text);

}  // namespace zupatch
