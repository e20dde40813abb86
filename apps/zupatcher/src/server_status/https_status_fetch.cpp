#include "server_status/https_status_fetch.h"

#include <memory>
#include <optional>

namespace zu::app {

StatusFetch https_status_fetch(HttpClientOptions options) {
  // Shared so that copies of the function, as the probe thread makes, keep one client.
  auto client = std::make_shared<std::optional<HttpClient>>();
  return [options = std::move(options), client](const std::string& url) -> Result<HttpReply> {
    if (!client->has_value()) {
      ZU_TRY_ASSIGN(HttpClient built, build_http_client(options));
      client->emplace(std::move(built));
    }
    ZU_TRY_ASSIGN(HttpResponse response, (*client)->get(url));
    return HttpReply{response.status, std::move(response.body)};
  };
}

}  // namespace zu::app
