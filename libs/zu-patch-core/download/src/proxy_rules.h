// Which proxy the HTTP client hands to libcurl, and with which credentials.
// The environment variables (https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY)
// win; without them the user's system settings apply (Windows). no_proxy is
// read by libcurl itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zu/error.h"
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

// A proxy as its URL names it: "[scheme://][user[:password]@]host[:port][/]".
struct ProxyEndpoint {
  std::string scheme;  // lower case; "http" when the text has none
  std::string host;    // an IPv6 address keeps its brackets
  std::uint16_t port = 0;
  // Percent-decoded. Secret: only handed to libcurl, never put in a message.
  std::optional<std::string> user;
  std::optional<std::string> password;

  // "host:port": the only way a message or a log line names the proxy.
  [[nodiscard]] std::string address() const;
  // "scheme://host:port", without the credentials, for CURLOPT_PROXY.
  [[nodiscard]] std::string url_without_credentials() const;
  [[nodiscard]] bool has_credentials() const { return user.has_value(); }
};

// Reads a proxy URL. The schemes are those libcurl speaks to a proxy (http,
// https, socks4, socks4a, socks5, socks5h); an omitted port is libcurl's
// default (443 for https, 1080 otherwise). Refused, with a message that
// never repeats the credentials: another scheme, a port that is not a
// number from 1 to 65535, no host, a bad percent escape in the credentials.
Result<ProxyEndpoint> parse_proxy_url(std::string_view text);

// The failure of a request the proxy answered with 407: kind `proxy_auth`,
// naming the proxy by host and port only.
Error proxy_auth_error(const std::optional<std::string>& address, bool credentials_sent);

}  // namespace zu::detail
