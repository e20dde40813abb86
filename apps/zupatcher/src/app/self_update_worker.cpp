/*
 * Runs the launcher's self-update on a worker: it builds an HTTP client from the extra CA file
 * with the cancel check attached, then calls self_update with the release converted to a
 * PatcherRelease. Progress goes out through a SelfUpdateSink. Afterwards it sends one
 * SelfUpdateDone holding either the resulting path or the rendered error with its failure info,
 * then asks for a repaint.
 */
#include "app/self_update_worker.h"

#include <variant>

#include "app/progress_sink.h"
#include "zu/http.h"
#include "zu/self_update.h"

namespace zu::app {

PatcherRelease to_patcher_release(const ReleaseInfo& release) {
  // Copies the version, url, hash and size field by field into the self_update library's release
  // type.
  return {.version = release.version, .url = release.url, .hash = release.hash, .size = release.size};
}

namespace {

Result<std::filesystem::path> update_launcher(const std::string& extra_ca_file, std::string_view base_url,
                                              const ReleaseInfo& release, const std::filesystem::path& launcher,
                                              ProgressSink& sink, std::function<bool()> cancelled) {
  HttpClientOptions options = http_client_options(extra_ca_file);
  // The cancel check is set on the client options, so cancelling acts through the HTTP client.
  options.cancelled = std::move(cancelled);
  ZU_TRY_ASSIGN(HttpClient client, build_http_client(options));
  return self_update(client, base_url, to_patcher_release(release), launcher, sink);
}

}  // namespace

void run_self_update_worker(const std::string& extra_ca_file, std::string base_url, ReleaseInfo release,
                            std::filesystem::path launcher, EventSender events, RepaintFn repaint,
                            std::function<bool()> cancelled) {
  SelfUpdateSink sink(events, repaint);
  auto result = update_launcher(extra_ca_file, base_url, release, launcher, sink, std::move(cancelled));
  SelfUpdateDone done;
  if (result.ok()) {
    done.result = std::move(*result);
  } else {
    // On failure, the rendered error takes the place of the path, and failure_info is filled in
    // from the same error.
    done.result = result.error().render();
    done.failure = failure_info(result.error());
  }
  // The done event is sent on both success and failure; the repaint runs only if a function was
  // given.
  events.send(std::move(done));
  if (repaint) repaint();
}

}  // namespace zu::app
