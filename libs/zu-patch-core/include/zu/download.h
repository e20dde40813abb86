// Downloads of bundles, raw files and launcher releases: one URL streamed into
// one file through a temporary name, with a size limit and three attempts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "zu/error.h"
#include "zu/http.h"
#include "zu/progress.h"

namespace zu {

// Largest file a download accepts (512 MiB); exactly this size is accepted.
inline constexpr std::uint64_t max_download_bytes = 536870912;

// Called with (bytes written so far, announced total when known) before the
// first byte and after every piece of the body; answering false cancels the
// download. The update runner passes its ProgressSink's `bytes` here.
using DownloadProgress = std::function<bool(std::uint64_t done, std::optional<std::uint64_t> total)>;

// The sink's `bytes` as a download's progress function (the sink must outlive it).
inline DownloadProgress progress_of(ProgressSink& sink) {
  return [&sink](std::uint64_t done, std::optional<std::uint64_t> total) { return sink.bytes(done, total); };
}

// The error of a cancelled download: kind `cancelled`, "descarga cancelada".
Error download_cancelled();

// The temporary file of a download: the destination with its extension
// replaced by "zupatcher_download_tmp" (a.bin -> a.zupatcher_download_tmp,
// a -> a.zupatcher_download_tmp).
std::filesystem::path download_temp_path(const std::filesystem::path& destination);

// Streams `url` into `destination` through its temporary file, which is
// renamed over the destination only once the whole body is on disk. Three
// attempts, 400 ms and 800 ms apart; each failure is logged as a warning on
// "zu_patch_core::download". A cancellation is returned at once, never
// retried. After three failures the third attempt's error is returned.
Status download_file(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                     const DownloadProgress& progress);

}  // namespace zu
