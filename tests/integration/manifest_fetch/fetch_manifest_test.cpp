/*
 * Tests fetch_manifest against a local HTTPS server whose replies each test sets per path. The URL
 * list is rebuilt from config_ on every fetch, so tests change config_ and fetch again. The tests
 * cover URL order and fallback, the error shown when every URL fails, key checks and plain-HTTP
 * skipping that make no request, the staging channel and the body size cap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/https_server.h"
#include "support/test_manifest.h"
#include "zu/build_config.h"
#include "zu/manifest.h"

namespace zu {
namespace {

using ::testing::StartsWith;

class FetchManifest : public ::testing::Test {
 protected:
  // The client trusts the test server's CA file; good_ is the example manifest signed with the
  // test key, whose version the tests expect to be 42.
  FetchManifest() : client_(std::move(build_http_client({.extra_ca_file = server_.ca_file().string()})).value()) {
    config_.public_key_hex = to_hex(test::test_key());
    config_.channel = "production";
    config_.manifest_url = server_.url("/primary.json");
    good_ = test::signed_text(test::example_manifest());
  }

  // Rebuilds the URL list from config_ on each call.
  Result<Manifest> fetch() { return fetch_manifest(client_, manifest_urls(config_), config_.public_key_hex); }

  // The example manifest signed by another key.
  static std::string replaced_signature() {
    // Flipping one bit of the seed gives another key, so this signature fails against the test
    // key.
    Manifest m = test::example_manifest();
    SigningSeed other = test::test_seed();
    other[0] ^= 1;
    sign_manifest(m, other);
    return write_manifest_json(m);
  }

  test::HttpsServer server_;
  HttpClient client_;
  EngineConfig config_;  // where the URLs and the key come from
  std::string good_;
};

TEST_F(FetchManifest, TheFirstWorkingUrlWins) {
  server_.serve("/primary.json", good_);
  config_.fallback_manifest_urls = {server_.url("/fallback.json")};
  auto manifest = fetch();
  ASSERT_TRUE(manifest.ok()) << manifest.error().render();
  EXPECT_EQ(manifest->client_version, 42u);
  EXPECT_EQ(server_.requests("/fallback.json"), 0);
}

TEST_F(FetchManifest, APrimaryAnswering503FallsBackToTheNextUrl) {
  // The primary is asked once only, and its 503 passes the fetch on to the fallback.
  server_.script("/primary.json", {test::Reply::status_only(503, good_)});
  server_.serve("/fallback.json", good_);
  config_.fallback_manifest_urls = {server_.url("/fallback.json")};
  auto manifest = fetch();
  ASSERT_TRUE(manifest.ok()) << manifest.error().render();
  EXPECT_EQ(server_.requests("/primary.json"), 1);  // no retry of a manifest URL
  EXPECT_EQ(server_.requests("/fallback.json"), 1);
}

TEST_F(FetchManifest, WhenEveryUrlFailsTheLastUrlsErrorIsShown) {
  // The server is gone when its scope ends, so this URL can no longer be reached.
  std::string dead;
  {
    test::HttpsServer gone;
    dead = gone.url("/m.json");
  }
  struct Case {
    const char* name;
    test::Reply fallback;
    std::string error;  // beginning of the rendered error
  };
  const std::vector<Case> cases = {
      {"bad signature", test::Reply::ok(replaced_signature()), "manifest signature invalid: invalid signature"},
      {"status 404", test::Reply::status_only(404, good_), "http status: "},
      {"status 599", test::Reply::status_only(599, good_), "http status: "},
      {"cut body", test::Reply::lying_length(good_.substr(0, 20), good_.size()), "read body: "},
      {"not json", test::Reply::ok("<html>"), "parse manifest json: "},
  };
  // Each case gets its own path, and the primary is scripted again with a 503; the dead URL comes
  // before the case's URL, so the error shown must be the case's own.
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/fallback" + std::to_string(i++) + ".json";
    server_.script("/primary.json", {test::Reply::status_only(503)});
    server_.script(path, {c.fallback});
    config_.fallback_manifest_urls = {dead, server_.url(path)};
    auto manifest = fetch();
    ASSERT_FALSE(manifest.ok());
    EXPECT_THAT(manifest.error().render(), StartsWith(c.error));
  }
  // A URL that cannot be reached at all, last in the list.
  config_.fallback_manifest_urls = {dead};
  EXPECT_THAT(fetch().error().render(), StartsWith("http request: "));
}

TEST_F(FetchManifest, StatusesBelow400AreAcceptedAndRedirectsFollowed) {
  // A 203 carrying the body counts as success, and so does a 301 leading to it.
  server_.script("/primary.json", {test::Reply::status_only(203, good_)});
  EXPECT_TRUE(fetch().ok());
  server_.redirect("/moved.json", "/primary.json", 301);
  config_.manifest_url = server_.url("/moved.json");
  EXPECT_TRUE(fetch().ok());
}

TEST_F(FetchManifest, KeyProblemsFailBeforeAnyRequest) {
  server_.serve("/primary.json", good_);
  struct Case {
    std::string key;
    std::string error;
  };
  // Index 10 becomes a character that is not hex; "abcd" decodes to just 2 bytes.
  std::string one_bad_letter = to_hex(test::test_key());
  one_bad_letter[10] = 'x';
  for (const auto& c : {Case{"", "clave pública no configurada: compile con ZUPATCHER_PUBLIC_KEY_HEX"},
                        Case{"  \n", "empty public key"}, Case{one_bad_letter, "invalid public key hex: "},
                        Case{"abcd", "public key must be 32 bytes"}}) {
    config_.public_key_hex = c.key;
    auto manifest = fetch();
    ASSERT_FALSE(manifest.ok()) << c.key;
    EXPECT_THAT(manifest.error().render(), StartsWith(c.error));
  }
  // No case made any request to the server.
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(FetchManifest, PlainHttpUrlsAreSkippedWithoutARequest) {
  // The same server and path over plain HTTP; the single request counted below comes from the
  // HTTPS fallback, so the HTTP URL was never asked.
  const std::string http = "http://127.0.0.1:" + std::to_string(server_.port()) + "/primary.json";
  server_.serve("/primary.json", good_);
  config_.manifest_url = http;
  EXPECT_EQ(fetch().error().render(), "solo se permiten URLs HTTPS: " + http);
  config_.fallback_manifest_urls = {server_.url("/primary.json")};
  EXPECT_TRUE(fetch().ok());
  EXPECT_EQ(server_.requests("/primary.json"), 1);
}

// On the production channel the staging URL is ignored; on the staging channel it is tried first,
// so the primary is requested once across both fetches.
TEST_F(FetchManifest, TheStagingChannelStartsWithTheStagingUrl) {
  Manifest staging = test::example_manifest();
  staging.client_version = 77;
  server_.serve("/primary.json", good_);
  server_.serve("/staging.json", test::signed_text(staging));
  config_.staging_manifest_url = server_.url("/staging.json");
  EXPECT_EQ(fetch()->client_version, 42u);
  config_.channel = "staging";
  EXPECT_EQ(fetch()->client_version, 77u);
  EXPECT_EQ(server_.requests("/primary.json"), 1);
}

// The body is held in memory, so it is capped: an endless body stops at the
// cap and an announced length over it is refused before any byte is kept;
// padding up to the cap exactly still reads.
TEST_F(FetchManifest, ABodyPastSixtyFourMebibytesIsRefused) {
  // A chunked body announces no length, so the cap has to stop it while reading: four times the
  // cap, in pieces of 1 MiB.
  test::Reply endless;
  endless.generated_size = max_manifest_bytes * 4;
  endless.chunked = true;
  endless.piece_size = 1 << 20;
  server_.script("/endless.json", {endless});
  // The announced length is one byte over the cap, though only "{}" follows.
  server_.script("/announced.json", {test::Reply::lying_length("{}", max_manifest_bytes + 1)});
  std::string padded = good_;
  // Spaces after the signed JSON bring it to exactly the cap, 64 × 1,048,576 = 67,108,864 bytes,
  // the number in the refusal message.
  padded.resize(static_cast<std::size_t>(max_manifest_bytes), ' ');
  server_.serve("/padded.json", padded);
  for (const char* path : {"/endless.json", "/announced.json"}) {
    config_.manifest_url = server_.url(path);
    EXPECT_EQ(fetch().error().render(), "manifiesto demasiado grande (más de 67108864 bytes)") << path;
  }
  config_.manifest_url = server_.url("/padded.json");
  const auto manifest = fetch();
  EXPECT_TRUE(manifest.ok()) << manifest.error().render();
}

}  // namespace
}  // namespace zu
