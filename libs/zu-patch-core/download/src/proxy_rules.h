// Which proxy the HTTP client hands to libcurl. The environment variables
// (https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, no_proxy) are read by
// libcurl itself and win; without them the user's system settings apply
// (Windows), turned here into libcurl's forms.
#pragma once

#include <optional>
#include <string>

#include "zu/platform/proxy.h"

namespace zu::detail {

struct CurlProxy {
  std::string proxy;     // CURLOPT_PROXY: "http://host:port"
  std::string no_proxy;  // CURLOPT_NOPROXY: comma-separated hosts and domains
};

// The fixed proxy the system settings give https requests: the "https="
// entry of a per-scheme list, else an entry without a scheme; nothing when
// there is neither (automatic discovery and configuration scripts are not
// run). Bypass entries: "<local>" becomes the loopback names, "*.example.org"
// the domain ".example.org", a plain name stays; entries with other wildcards
// have no libcurl form and are left out.
std::optional<CurlProxy> curl_proxy_for_https(const platform::SystemProxy& system);

}  // namespace zu::detail
