// The client the crash trials update: an installed old release and the
// published new one. The new release has loose files in several folders, a
// GRF archive of about 64 MiB whose entries come in several bundles, and a
// raw loose file and a raw GRF entry. Most files of the old release are the
// same, some are older versions and some are missing, so an update has work
// to do in every bundle. Contents come from a fixed seed: every run
// publishes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "publication.h"

namespace zu::test {

inline constexpr const char* trial_archive = "data.grf";
inline constexpr std::uint32_t old_version = 7;
inline constexpr std::uint32_t new_version = 8;

struct ClientReleases {
  std::vector<PublishedFile> old_files;
  std::vector<PublishedFile> new_files;
};

// `archive_bytes` is the size the new release's archive entries add up to.
ClientReleases make_client_releases(std::uint64_t archive_bytes);

}  // namespace zu::test
