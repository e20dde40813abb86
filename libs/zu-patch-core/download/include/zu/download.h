// Downloads of bundles, raw files and launcher releases: one URL streamed into
// one file through a temporary name, with a size limit and three attempts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

// The temporary file of a download is made new beside the destination, under
// a name nobody can guess or claim first (never through a link or a file
// planted there): "<destination's name>.<16 random hex digits>" followed by
// this suffix (a.bin -> a.bin.0123456789abcdef.zupatcher_download_tmp).
inline constexpr std::string_view download_temp_suffix = ".zupatcher_download_tmp";
std::string download_temp_stem(const std::filesystem::path& destination);

// Streams `url` into `destination` through a new temporary file, which is
// renamed over the destination only once the whole body is on disk. Three
// attempts, 400 ms and 800 ms apart; each failure is logged as a warning on
// "zu_patch_core::download". A cancellation is returned at once, never
// retried. After three failures the third attempt's error is returned.
Status download_file(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                     const DownloadProgress& progress);

// The side file kept beside a partial download: the destination with its
// extension replaced by "zupatcher_download_part". It names the launcher
// version, the URL and the server's validator (a strong ETag or the
// Last-Modified date) of the bytes in the temporary file.
std::filesystem::path download_record_path(const std::filesystem::path& destination);

// download_file for the work folder's bundles and raw files, where an
// interruption must not cost the bytes already received. A transfer cut off
// or cancelled keeps its temporary file and side file when the server named
// a validator; the side file names the temporary file, which is reopened
// only beside the destination, never through a link, and only when it is a
// plain file of the current user with a single name (else it is discarded); the next attempt (in this run or a later
// one) sends "Range: bytes={kept}-" with If-Range and appends. A 200 answer (ranges ignored, or the file changed) is
// written from byte zero. A 416, a Content-Range that is not exactly the rest of the file, or a body that ends short of
// it discards the kept bytes and requests from zero, at most once per attempt. A partial left by another launcher
// version or another URL, or larger than `expected_size` (when known), is discarded before the request;
// a body larger than `expected_size` fails as one past the download limit. Attempts,
// waits, limits and messages are download_file's; callers verify the content as they do after download_file.
Status download_file_resumable(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                               const DownloadProgress& progress, std::optional<std::uint64_t> expected_size);

}  // namespace zu
