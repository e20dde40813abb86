// A publication served by nginx with the configuration shipped in
// docs/nginx: the tool's update and check against it over HTTPS and HTTP/2,
// the cache headers the deployment guide promises, and the Range answers a
// resumed download relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "nginx_server.h"
#ifndef _WIN32
#include "support/connect_proxy.h"
#endif
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Letters that do not compress away, so bundles and raw files are worth a
// range; the same seed gives the same text.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::uint32_t state = seed + 1;
  std::string text(size, ' ');
  for (auto& c : text) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (state >> 24) % 26);
  }
  return text;
}

// The value of header `name` in a block of response headers, or "" when absent.
std::string header(const std::string& headers, std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t start = 0;
  while (start < headers.size()) {
    auto end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string key = line.substr(0, colon);
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
      if (key == name) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    start = end + 1;
  }
  return "";
}

class NginxServe : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "runs nginx and the tool through a POSIX shell";
#else
    const auto nginx = find_nginx();
    if (!nginx) GTEST_SKIP() << "nginx is not installed (scripts/bootstrap installs it)";
    ASSERT_TRUE(fs::exists(ZU_ZUPATCH_BIN));

    fs::create_directories(dir_ / "site");
    const auto tls = zupatch("serve site --tls-dir tls --prepare-tls");
    ASSERT_EQ(tls.status, 0) << tls.err;
    auto started = NginxServer::start(
        *nginx, ZU_NGINX_CONF, {dir_ / "nginx", dir_ / "site", dir_ / "tls/server.pem", dir_ / "tls/server-key.pem"});
    ASSERT_TRUE(started.ok()) << started.error().render();
    nginx_ = std::move(started).value();

    write_client();
    const auto key = zupatch("keygen --out k.key");
    ASSERT_EQ(key.status, 0) << key.err;
    pubkey_ = key.out.substr(0, 64);
    publish(1);
#endif
  }

  // Publishes the client folder as `version` into the served folder.
  void publish(int version) {
    write_file(dir_ / "release.json", R"({"client_version": )" + std::to_string(version) + R"(, "base_url": ")" +
                                          nginx_->base_url() + R"(", "default_grf": "a.grf",
      "grf": [{"from": "grf/a", "archive": "a.grf", "prefix": "data"}],
      "raw": ["video"], "bundle_size": 4096})");
    const auto published = zupatch("publish client --release release.json --key k.key --out site");
    ASSERT_EQ(published.status, 0) << published.err;
  }

  void write_client() {
    for (int i = 0; i < 20; ++i) {
      write_file(dir_ / "client/System" / ("conf" + std::to_string(i) + ".lub"), "conf " + std::to_string(i));
      write_file(dir_ / "client/grf/a/tex" / ("t" + std::to_string(i) + ".bmp"), noise(700 + i, i));
    }
    write_file(dir_ / "client/video/intro.bik", noise(20000, 99));
  }

  ToolRun run(const std::string& command_line) { return run_in_shell(dir_.path(), command_line); }
  ToolRun zupatch(const std::string& args) { return run(zupatch_command() + " " + args); }
  // `environment`: further variables for the tool, "NAME=value " each.
  ToolRun client(const std::string& command, const std::string& environment = "") {
    return run(environment + "LOCALAPPDATA=" + shell_quote((dir_ / "state").string()) +
               " XDG_CACHE_HOME=" + shell_quote((dir_ / "work").string()) + " " + zupatch_command() + " " + command +
               " --game-dir game --manifest-url " + nginx_->base_url() + "manifest.json --pubkey " + pubkey_ +
               " --ca-file tls/ca.pem --server-id nginx-test");
  }
  // curl through the test authority; the response headers land in headers.txt.
  ToolRun curl(const std::string& args) { return run("curl -s --http2 --cacert tls/ca.pem -D headers.txt " + args); }

  // The largest published file in `folder` (bundles or raw), as a URL path.
  std::string largest_published(const std::string& folder) const {
    fs::path largest;
    for (const auto& e : fs::directory_iterator(dir_ / "site" / folder)) {
      if (largest.empty() || e.file_size() > fs::file_size(largest)) largest = e.path();
    }
    return folder + "/" + largest.filename().string();
  }

  TempDir dir_;
  std::unique_ptr<NginxServer> nginx_;
  std::string pubkey_;
};

TEST_F(NginxServe, UpdateIntoAnEmptyFolderOverHttp2ThenCheckFindsNothingPending) {
  const auto update = client("update");
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(read_file(dir_ / "game/System/conf7.lub"), "conf 7");
  EXPECT_EQ(read_file(dir_ / "game/video/intro.bik"), read_file(dir_ / "client/video/intro.bik"));
  EXPECT_EQ(zupatch("grf extract game/a.grf data/tex/t5.bmp").out, read_file(dir_ / "client/grf/a/tex/t5.bmp"));

  const auto check = client("check");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "pending 0 files (0 bytes)\n");

  // Every request of the update, bundles and raw file included, went over HTTP/2.
  const std::string log = read_file(nginx_->access_log());
  EXPECT_THAT(log, HasSubstr("GET /manifest.json HTTP/2.0\" 200"));
  EXPECT_THAT(log, HasSubstr("GET /" + largest_published("raw") + " HTTP/2.0\" 200"));
  EXPECT_THAT(log, HasSubstr("GET /bundles/"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("HTTP/1.1")));
  // The bundles and the raw file were fetched together, multiplexed over
  // one connection.
  std::set<std::string> download_connections;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"GET /bundles/") != std::string::npos || line.find("\"GET /raw/") != std::string::npos) {
      download_connections.insert(line.substr(0, line.find(' ')));
    }
  }
  EXPECT_EQ(download_connections.size(), 1u) << log;
}

TEST_F(NginxServe, CacheHeadersAreTheOnesTheDeploymentGuideGives) {
  struct Case {
    std::string path;
    std::string code;
    std::string cache_control;  // "" when none may be sent
  };
  // Files an operator might leave in the served folder, and a launcher release.
  write_file(dir_ / "site/release.json", "{}");
  write_file(dir_ / "site/release.key", std::string(64, 'a'));
  write_file(dir_ / "site/launcher/zupatcher.exe", "MZ");
  const std::string immutable = "public, max-age=31536000, immutable";
  const Case cases[] = {
      {"manifest.json", "200", "no-cache"},
      // Nor may a cache keep a manifest's absence.
      {"manifest-staging.json", "404", "no-cache"},
      {largest_published("bundles"), "200", immutable},
      {largest_published("raw"), "200", immutable},
      // A missing bundle must not be cached for a year.
      {"bundles/main-0000000000000000.zpk", "404", ""},
      {"launcher/zupatcher.exe", "200", "no-cache"},
      {"release.json", "404", ""},
      {"release.key", "404", ""},
  };
  for (const auto& c : cases) {
    const auto r = curl("-I -o /dev/null -w '%{http_code} %{http_version}' " + nginx_->base_url() + c.path);
    EXPECT_EQ(r.out, c.code + " 2") << c.path;
    const std::string headers = read_file(dir_ / "headers.txt");
    EXPECT_EQ(header(headers, "cache-control"), c.cache_control) << c.path;
    if (c.code == "200") {
      EXPECT_THAT(header(headers, "etag"), ::testing::MatchesRegex("\"[0-9a-f]+-[0-9a-f]+\"")) << c.path;
      EXPECT_EQ(header(headers, "accept-ranges"), "bytes") << c.path;
    }
  }
}

// The launcher's resumed download asks for the rest of a file with Range and
// If-Range (the ETag it kept): nginx must answer 206 with that rest, and the
// whole file with 200 once the validator no longer matches.
TEST_F(NginxServe, RangeWithIfRangeGivesTheRestAndAStaleValidatorTheWholeFile) {
  for (const std::string& path : {largest_published("raw"), largest_published("bundles")}) {
    const std::string whole = read_file(dir_ / "site" / path);
    ASSERT_GT(whole.size(), 1000u) << path;
    const std::string url = nginx_->base_url() + path;
    ASSERT_EQ(curl("-I -o /dev/null -w '%{http_code}' " + url).out, "200");
    const std::string etag = header(read_file(dir_ / "headers.txt"), "etag");
    const std::string modified = header(read_file(dir_ / "headers.txt"), "last-modified");
    ASSERT_FALSE(etag.empty()) << path;

    struct Case {
      std::string validator;
      std::string code;
      std::size_t from;  // where the body starts in the file
    };
    const std::size_t half = whole.size() / 2;
    const Case cases[] = {
        {etag, "206", half},
        {modified, "206", half},
        {"\"0-0\"", "200", 0},
        {"Thu, 01 Jan 1970 00:00:00 GMT", "200", 0},
    };
    for (const auto& c : cases) {
      const auto r = curl("-o part.bin -w '%{http_code}' -r " + std::to_string(half) + "- -H " +
                          shell_quote("If-Range: " + c.validator) + " " + url);
      EXPECT_EQ(r.out, c.code) << path << " If-Range: " << c.validator;
      EXPECT_EQ(read_file(dir_ / "part.bin"), whole.substr(c.from)) << path << " If-Range: " << c.validator;
      const std::string headers = read_file(dir_ / "headers.txt");
      EXPECT_EQ(header(headers, "etag"), etag) << path;
      if (c.code == "206") {
        EXPECT_EQ(header(headers, "content-range"), "bytes " + std::to_string(half) + "-" +
                                                        std::to_string(whole.size() - 1) + "/" +
                                                        std::to_string(whole.size()));
      }
    }
  }
}

#ifndef _WIN32  // the proxy is written on POSIX sockets
// An update whose connection drops part-way through a large raw file: a
// later attempt asks nginx only for the rest (206 to a Range guarded by
// If-Range), and the file ends complete and verified.
TEST_F(NginxServe, AnUpdateCutOffPartWayAsksForTheRestOfTheRawFile) {
  const std::string big = noise(std::size_t{3} << 20, 7);
  write_file(dir_ / "client/video/big.bik", big);
  ASSERT_NO_FATAL_FAILURE(publish(2));
  const std::string big_url = largest_published("raw");

  {
    // Every connection through this proxy ends after 1 MiB from the server.
    ConnectProxy cutting(std::uint64_t{1} << 20);
    const auto cut = client("update", "https_proxy=" + cutting.url() + " ");
    ASSERT_FALSE(cutting.targets().empty()) << "the update did not go through the proxy";
    // The download's own retries may already resume; whatever this run got
    // to, the next one completes.
    SCOPED_TRACE("the cut run: " + cut.err);
  }
  const auto update = client("update");
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(read_file(dir_ / "game/video/big.bik"), big);
  EXPECT_EQ(client("check").out, "pending 0 files (0 bytes)\n");

  const std::string log = read_file(nginx_->access_log());
  EXPECT_THAT(log, HasSubstr("GET /" + big_url + " HTTP/2.0\" 206")) << log;
}
#endif

}  // namespace
}  // namespace zu::test
