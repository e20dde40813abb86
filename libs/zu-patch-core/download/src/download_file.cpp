/*
 * Streams a URL into a new temporary file beside the destination and renames it over the
 * destination only after the whole body has arrived. TempFileWriter is the receiver: on_response
 * checks the status and announced size and creates the temporary file, on_body enforces the limit,
 * writes and reports progress, and commit renames. discard, also run by the destructor, deletes an
 * uncommitted temporary file. with_retries repeats an attempt up to three times with growing waits
 * and logs each failure.
 */
#include <fmt/format.h>

#include <thread>

#include "download_log.h"
#include "download_rules.h"
#include "zu/log.h"
#include "zu/platform/file.h"
#include "zu/platform/file_system.h"
#include "zu/platform/unique_file.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

constexpr int attempts = 3;
Error too_large(std::uint64_t bytes) { return Error(fmt::format("archivo demasiado grande ({} bytes)", bytes)); }

// Writes one response into the temporary file as it arrives.
class TempFileWriter final : public ResponseReceiver {
 public:
  TempFileWriter(std::string_view url, const std::filesystem::path& destination, const DownloadProgress& progress,
                 std::uint64_t max_bytes)
      : url_(url), destination_(destination), progress_(progress), max_bytes_(max_bytes) {}

  TempFileWriter(const TempFileWriter&) = delete;
  TempFileWriter& operator=(const TempFileWriter&) = delete;
  ~TempFileWriter() override { discard(); }

  Status on_response(long status, std::optional<std::uint64_t> length) override {
    // Only 400 to 599 are refused; any other final status has its body written as the file.
    if (status >= 400 && status <= 599) {
      return Error(fmt::format("server answered HTTP {} for {}", status, url_)).context("http status");
    }
    total_ = length;
    // The announced length is checked before any directory or temporary file is created, so an
    // oversized download touches nothing on disk.
    if (total_ && *total_ > max_bytes_) return too_large(*total_);
    if (destination_.has_parent_path()) {
      std::error_code ec;
      platform::file_system::create_directories(destination_.parent_path(), ec);
      if (ec) return Error(ec.message());
    }
    std::error_code ec;
    auto made = platform::create_unique_file(destination_.parent_path(), download_temp_stem(destination_),
                                             download_temp_suffix, ec);
    if (ec) return Error(ec.message()).context("crear temporal");
    file_ = std::move(made.file);
    temp_ = std::move(made.path);
    // The first progress call, with 0, comes after the temporary file exists; answering false
    // leaves it for discard to delete.
    if (!progress_(0, total_)) return download_cancelled();
    return ok();
  }

  Status on_body(ByteView chunk) override {
    received_ += chunk.size();
    // The piece that passes the limit is not written.
    if (received_ > max_bytes_) return too_large(received_);
    if (auto ec = file_.write_all(std::as_bytes(chunk))) return Error(ec.message()).context("escribir temporal");
    if (!progress_(received_, total_)) return download_cancelled();
    return ok();
  }

  // Flushes the complete body and renames it over the destination. On a
  // failed rename the temporary file stays where it is.
  Status commit() {
    (void)file_.flush();  // a failed flush is not an error of the download
    (void)file_.close();
    if (auto ec = platform::replace_file(temp_, destination_)) return Error(ec.message()).context("atomic rename");
    committed_ = true;
    return ok();
  }

  // Closes and deletes the temporary file of a failed attempt.
  void discard() {
    // This also returns early before on_response opened a file and after commit closed it, whether
    // or not the rename worked.
    if (committed_ || !file_.is_open()) return;
    (void)file_.close();
    std::error_code ignored;
    platform::file_system::remove(temp_, ignored);
  }

 private:
  std::string_view url_;
  // This and progress_ are references to the caller's arguments, so the writer must not outlive
  // them.
  const std::filesystem::path& destination_;
  std::filesystem::path temp_;
  const DownloadProgress& progress_;
  std::uint64_t max_bytes_;
  std::optional<std::uint64_t> total_;
  std::uint64_t received_ = 0;
  platform::File file_;
  bool committed_ = false;
};

}  // namespace

Error download_cancelled() { return Error("descarga cancelada", ErrorKind::cancelled); }

// The random hex part and the suffix are added by create_unique_file, which receives this stem and
// download_temp_suffix.
std::string download_temp_stem(const std::filesystem::path& destination) {
  return platform::path_to_utf8(destination.filename());
}

namespace detail {

Status download_attempt(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                        const DownloadProgress& progress, std::uint64_t max_bytes) {
  TempFileWriter writer(url, destination, progress, max_bytes);
  auto streamed = client.stream(url, writer, {.request = "http request", .body = "leer cuerpo"});
  if (!streamed.ok()) {
    writer.discard();
    return streamed;
  }
  // Commit runs only after the stream succeeded; a rename failure is a failed attempt and is
  // retried.
  return writer.commit();
}

Status download_file_with(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                          const DownloadProgress& progress, const DownloadRules& rules) {
  // The URL is checked once, outside the retries, so a refused URL is neither retried nor logged.
  ZU_TRY(require_https(url));
  return with_retries(rules, [&] { return download_attempt(client, url, destination, progress, rules.max_bytes); });
}

Status with_retries(const DownloadRules& rules, const std::function<Status()>& attempt) {
  std::optional<Error> last;
  for (int n = 1; n <= attempts; ++n) {
    auto status = attempt();
    if (status.ok()) return ok();
    // A cancellation ends the loop at once, with no warning and no wait.
    if (status.error().cancelled()) return status;
    log::get(download_log_target)->warn("descarga intento {}/{} falló: {}", n, attempts, status.error().render());
    last = std::move(status).error();
    // The waits grow linearly: a 400 ms step waits 400 ms after the first failure and 800 ms after
    // the second, and there is no wait after the last.
    if (n < attempts) std::this_thread::sleep_for(n * rules.retry_step);
  }
  // last is set, because the loop runs at least once and every failure that reaches this point
  // stores its error.
  return std::move(*last);
}

}  // namespace detail

Status download_file(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                     const DownloadProgress& progress) {
  // Default DownloadRules supply the size limit and the retry step.
  return detail::download_file_with(client, url, destination, progress, {});
}

}  // namespace zu
