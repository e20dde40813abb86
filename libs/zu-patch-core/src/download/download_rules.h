// The limits of a download, as parameters, so tests can exercise the size
// limit and the retries without sending 512 MiB or waiting for real.
#pragma once

#include <chrono>
#include <cstdint>

#include "zu/download.h"

namespace zu::detail {

struct DownloadRules {
  std::uint64_t max_bytes = max_download_bytes;
  // Wait after failed attempt n: n times this step.
  std::chrono::milliseconds retry_step{400};
};

// One attempt: request, checks, temporary file, body, rename.
Status download_attempt(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                        const DownloadProgress& progress, std::uint64_t max_bytes);

Status download_file_with(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                          const DownloadProgress& progress, const DownloadRules& rules);

}  // namespace zu::detail
