// The limits of a download, as parameters, so tests can exercise the size
// limit and the retries without sending 512 MiB or waiting for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "zu/download.h"

namespace zu::detail {

struct DownloadRules {
  std::uint64_t max_bytes = max_download_bytes;
  // Wait after failed attempt n: n times this step.
  std::chrono::milliseconds retry_step{400};
};

// Runs `attempt` up to three times, waiting n * retry_step after failed
// attempt n; a cancel ends it at once. Returns the last failure.
Status with_retries(const DownloadRules& rules, const std::function<Status()>& attempt);

// One attempt: request, checks, temporary file, body, rename.
Status download_attempt(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                        const DownloadProgress& progress, std::uint64_t max_bytes);

Status download_file_with(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                          const DownloadProgress& progress, const DownloadRules& rules);

// One resumable attempt: the kept partial checked, the request with or
// without a range, and at most one restart from zero.
Status resumable_attempt(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                         const DownloadProgress& progress, std::uint64_t max_bytes,
                         std::optional<std::uint64_t> expected_size);

Status download_resumable_with(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                               const DownloadProgress& progress, std::optional<std::uint64_t> expected_size,
                               const DownloadRules& rules);

}  // namespace zu::detail
