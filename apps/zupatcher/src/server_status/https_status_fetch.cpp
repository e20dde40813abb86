/*
 * Builds the status thread's fetch function, an HTTP GET whose client is created lazily on first
 * use. The client is kept in shared storage for every later call.
 */
#include "server_status/https_status_fetch.h"

#include <memory>
#include <optional>

namespace zu::app {

NetworkLimits status_document_limits() {
  NetworkLimits limits;
  // Only the two timeouts are set; every other limit keeps NetworkLimits' default.
  limits.connect_timeout = std::chrono::seconds(5);
  limits.total_timeout = std::chrono::seconds(10);
  return limits;
}

StatusFetch https_status_fetch(HttpClientOptions options, NetworkLimits limits) {
  options.limits = limits;
  // Shared so that copies of the function, as the probe thread makes, keep one client.
  auto client = std::make_shared<std::optional<HttpClient>>();
  return [options = std::move(options), client](const std::string& url) -> Result<HttpReply> {
    // An empty slot means no client yet or a failed build. ZU_TRY_ASSIGN returns that error from
    // this call, and the next call tries again.
    if (!client->has_value()) {
      ZU_TRY_ASSIGN(HttpClient built, build_http_client(options));
      client->emplace(std::move(built));
    }
    ZU_TRY_ASSIGN(HttpResponse response, (*client)->get(url, max_status_document_bytes));
    // The reply is handed back whatever its HTTP status; only the body is judged later.
    return HttpReply{response.status, std::move(response.body)};
  };
}

}  // namespace zu::app
