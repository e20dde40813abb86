// Requests through a loopback CONNECT proxy named by the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "download/src/download_rules.h"
#include "support/connect_proxy.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "zu/download.h"
#include "zu/http.h"

namespace zu {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr std::uint64_t body_limit = 1 << 20;

// Every proxy variable unset but the ones given, for the scope. Unset first:
// Windows' variable names ignore case, so "https_proxy" is "HTTPS_PROXY".
class ProxyVariables {
 public:
  explicit ProxyVariables(const std::vector<std::pair<std::string, std::string>>& set) {
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"}) {
      env_.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));
    }
    for (const auto& [name, value] : set) env_.push_back(std::make_unique<test::ScopedEnv>(name, value));
  }

 private:
  std::vector<std::unique_ptr<test::ScopedEnv>> env_;
};

// The variables libcurl reads for https requests, and no_proxy; every other
// proxy variable is cleared for each case.
TEST(Proxy, TheEnvironmentsProxyVariablesCarryHttpsRequests) {
  test::HttpsServer server;
  server.serve("/doc", "through");
  test::ConnectProxy proxy;
  // "host:port" of the server's URL (its host differs between the systems).
  const std::string origin = server.url("");
  const std::string target = origin.substr(origin.find("://") + 3);
  const std::string host = target.substr(0, target.rfind(':'));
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
      {"no_proxy bypasses", {{"HTTPS_PROXY", dead}, {"NO_PROXY", host}}, false},
      {"none", {}, false},
  };
  for (const auto& c : cases) {
    const ProxyVariables env(c.env);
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
  const ProxyVariables env({{"HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(test::closed_port())}});
  auto client = build_http_client({.extra_ca_file = server.ca_file().string()});
  ASSERT_TRUE(client.ok());
  const auto got = client->get(server.url("/doc"), body_limit);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "http request");
  EXPECT_EQ(server.requests("/doc"), 0);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A server behind a proxy that wants Basic credentials, and the download
// module's log lines.
class AuthProxy : public ::testing::Test {
 protected:
  AuthProxy() {
    server_.serve("/file.bin", "through the proxy");
    proxy_.require_basic(user_, password_);
  }

  // The proxy's URL with these credentials written into it (already escaped).
  [[nodiscard]] std::string proxy_url(const std::string& userinfo) const {
    return "http://" + userinfo + "127.0.0.1:" + std::to_string(proxy_.port());
  }
  [[nodiscard]] std::string address() const { return "127.0.0.1:" + std::to_string(proxy_.port()); }

  // download_file through the proxy named by HTTPS_PROXY, without waits between attempts.
  Status download(const std::string& proxy_text, const std::filesystem::path& dest) {
    const ProxyVariables env({{"HTTPS_PROXY", proxy_text}});
    auto client = build_http_client({.extra_ca_file = server_.ca_file().string()});
    if (!client.ok()) return std::move(client).error();
    return detail::download_file_with(*client, server_.url("/file.bin"), dest, [](auto, auto) { return true; },
                                      {max_download_bytes, 0ms});
  }

  // The password, raw and as written in the URL; characters that must be
  // escaped check that the client decodes what it sends.
  const std::string user_ = "CORP\\ana";
  const std::string password_ = "p@ss w:rd%";
  const std::string userinfo_ = "CORP%5Cana:p%40ss%20w%3Ard%25@";
  test::HttpsServer server_;
  test::ConnectProxy proxy_;
  test::TempDir dir_;
  test::LogCapture log_{"zu_patch_core::download"};
};

TEST_F(AuthProxy, TheRightCredentialsInTheProxyUrlOpenTheTunnel) {
  const auto dest = dir_ / "file.bin";
  const auto got = download(proxy_url(userinfo_), dest);
  ASSERT_TRUE(got.ok()) << got.error().render();
  EXPECT_EQ(read_all(dest), "through the proxy");
  EXPECT_EQ(proxy_.targets().size(), 1u);
  EXPECT_EQ(server_.requests("/file.bin"), 1);
}

// No credentials, or wrong ones: a typed failure that names the proxy by
// host and port, with no trace of the credentials in it or in the log.
TEST_F(AuthProxy, MissingOrWrongCredentialsGiveTheProxyAuthFailure) {
  const struct {
    std::string name, userinfo, message;
  } cases[] = {
      {"none", "", "el proxy " + address() + " pide usuario y contraseña"},
      {"wrong password", "CORP%5Cana:hunter2-wrong@", "el proxy " + address() + " rechazó el usuario y la contraseña"},
      {"user only", "CORP%5Cana@", "el proxy " + address() + " rechazó el usuario y la contraseña"},
  };
  for (const auto& c : cases) {
    const auto dest = dir_ / "file.bin";
    const auto got = download(proxy_url(c.userinfo), dest);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().kind(), ErrorKind::proxy_auth) << c.name;
    EXPECT_EQ(got.error().render(), "http request: " + c.message) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dest)) << c.name;
  }
  EXPECT_GT(proxy_.refusals(), 0);
  EXPECT_TRUE(proxy_.targets().empty());
  EXPECT_EQ(server_.requests("/file.bin"), 0);
  const auto lines = log_.lines();
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_THAT(line.text, Not(HasSubstr("hunter2"))) << line.text;
    EXPECT_THAT(line.text, Not(HasSubstr("p@ss"))) << line.text;
    EXPECT_THAT(line.text, Not(HasSubstr("CORP"))) << line.text;
  }
  EXPECT_THAT(log_.texts(spdlog::level::warn),
              Contains(HasSubstr("el proxy " + address() + " pide usuario y contraseña")));
}

// A proxy variable that cannot be read fails the client clearly; it is
// never skipped for a direct connection the user did not ask for.
TEST_F(AuthProxy, AnUnreadableProxyVariableFailsTheClient) {
  const auto dest = dir_ / "file.bin";
  const auto got = download("http://ana:hunter2@127.0.0.1:31x8", dest);
  ASSERT_FALSE(got.ok());
#ifdef _WIN32
  const std::string variable = "https_proxy";  // the name asked for: Windows ignores its case
#else
  const std::string variable = "HTTPS_PROXY";
#endif
  EXPECT_EQ(got.error().render(), "build http client: proxy de " + variable +
                                      ": puerto del proxy no válido (debe ser un número de 1 a 65535)");
  const auto unsupported = download("ftp://127.0.0.1:21", dest);
  ASSERT_FALSE(unsupported.ok());
  EXPECT_THAT(unsupported.error().render(), HasSubstr("esquema del proxy no admitido: ftp"));
  EXPECT_EQ(server_.requests("/file.bin"), 0);
}

}  // namespace
}  // namespace zu
