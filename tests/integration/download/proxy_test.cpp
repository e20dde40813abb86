// Requests through a loopback CONNECT proxy named by the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/connect_proxy.h"
#include "support/https_server.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "zu/http.h"

namespace zu {
namespace {

using ::testing::ElementsAre;

constexpr std::uint64_t body_limit = 1 << 20;

// The variables libcurl reads for https requests, and no_proxy; every other
// proxy variable is cleared for each case.
TEST(Proxy, TheEnvironmentsProxyVariablesCarryHttpsRequests) {
  test::HttpsServer server;
  server.serve("/doc", "through");
  test::ConnectProxy proxy;
  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  const std::string dead = "http://127.0.0.1:" + std::to_string(test::closed_port());
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> env;
    bool via_proxy;
  } cases[] = {
      {"https_proxy", {{"https_proxy", proxy.url()}}, true},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", proxy.url()}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", proxy.url()}}, true},
      {"all_proxy", {{"all_proxy", proxy.url()}}, true},
      {"no_proxy bypasses", {{"HTTPS_PROXY", dead}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"none", {}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<test::ScopedEnv>> env;
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"}) {
      env.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));
    }
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<test::ScopedEnv>(name, value));
    const auto before = proxy.targets().size();
    auto client = build_http_client({.extra_ca_file = server.ca_file().string()});
    ASSERT_TRUE(client.ok());
    const auto got = client->get(server.url("/doc"), body_limit);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().render();
    EXPECT_EQ(got->body, "through") << c.name;
    EXPECT_EQ(proxy.targets().size() - before, c.via_proxy ? 1u : 0u) << c.name;
    if (c.via_proxy) {
      EXPECT_EQ(proxy.targets().back(), target) << c.name;
    }
  }
}

// A proxy that is named but unreachable fails the request: the variable is
// really used, never silently bypassed.
TEST(Proxy, AnUnreachableProxyFailsTheRequest) {
  test::HttpsServer server;
  server.serve("/doc", "x");
  const test::ScopedEnv proxy("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(test::closed_port()));
  const test::ScopedEnv lower("https_proxy", std::nullopt);
  const test::ScopedEnv no_proxy("NO_PROXY", std::nullopt);
  const test::ScopedEnv no_proxy_lower("no_proxy", std::nullopt);
  auto client = build_http_client({.extra_ca_file = server.ca_file().string()});
  ASSERT_TRUE(client.ok());
  const auto got = client->get(server.url("/doc"), body_limit);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "http request");
  EXPECT_EQ(server.requests("/doc"), 0);
}

}  // namespace
}  // namespace zu
