#include "download/src/proxy_rules.h"

#include <gtest/gtest.h>

namespace zu::detail {
namespace {

// The system settings as a player's dialog leaves them, and what libcurl gets.
TEST(CurlProxyForHttps, TurnsTheSystemSettingsIntoLibcurlsForms) {
  struct Case {
    std::string servers, bypass;
    std::optional<std::string> proxy, no_proxy;
  };
  const Case cases[] = {
      {"proxy.lan:3128", "", "http://proxy.lan:3128", ""},
      {"http=web.lan:80;https=secure.lan:8443", "", "http://secure.lan:8443", ""},
      {"HTTPS=secure.lan:8443 ftp=f.lan:21", "", "http://secure.lan:8443", ""},
      {"http=web.lan:80;ftp=f.lan:21", "", std::nullopt, std::nullopt},  // nothing for https
      {"socks=s.lan:1080", "", std::nullopt, std::nullopt},
      {"", "<local>", std::nullopt, std::nullopt},  // discovery only
      {"http://proxy.lan:3128", "<local>;*.corp.example; intranet 10.*;*mid*", "http://proxy.lan:3128",
       "localhost,127.0.0.1,::1,.corp.example,intranet"},
  };
  for (const auto& c : cases) {
    const auto got = curl_proxy_for_https({c.servers, c.bypass, false});
    ASSERT_EQ(got.has_value(), c.proxy.has_value()) << c.servers;
    if (!got) continue;
    EXPECT_EQ(got->proxy, *c.proxy) << c.servers;
    EXPECT_EQ(got->no_proxy, *c.no_proxy) << c.servers;
  }
}

}  // namespace
}  // namespace zu::detail
