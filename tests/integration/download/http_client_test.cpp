/*
 * Integration tests of the HTTP client against a local HTTPS server whose CA file the client is
 * told to trust. They cover the headers the client sends, bodies returned whatever the status,
 * streaming into a ResponseReceiver with or without an announced length, how receiver and
 * transport errors come back, the redirect limit and scheme rule, and which certificate
 * authorities are trusted. Recorder stands in for a real receiver and keeps everything it was
 * given.
 */
#include <gtest/gtest.h>

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "support/wine.h"
#include "zu/http.h"

namespace zu {
namespace {

// 16 << 20 is 16777216 bytes (16 MiB), well above every body served here.
constexpr std::uint64_t client_body_limit = std::uint64_t{16} << 20;

HttpClient client_for(const test::HttpsServer& server) {
  auto client = build_http_client({.extra_ca_file = server.ca_file().string()});
  // EXPECT rather than ASSERT, since a helper that returns a value cannot use ASSERT.
  EXPECT_TRUE(client.ok()) << client.error().render();
  return std::move(client).value();
}

// Records what a streamed response delivered.
struct Recorder final : ResponseReceiver {
  int responses = 0;
  long status = 0;
  std::optional<std::uint64_t> length;
  std::string body;
  // Unset means on_body never fails.
  std::optional<std::size_t> fail_after;  // bytes after which on_body fails

  Status on_response(long s, std::optional<std::uint64_t> l) override {
    ++responses;
    status = s;
    length = l;
    return ok();
  }
  Status on_body(ByteView chunk) override {
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    // The chunk is appended before the check, so body holds at least fail_after bytes when the
    // error goes back.
    if (fail_after && body.size() >= *fail_after) return Error("receiver says stop");
    return ok();
  }
};

TEST(HttpClient, SendsTheLauncherUserAgentAndAcceptsAnything) {
  test::HttpsServer server;
  server.serve("/doc", "x");
  auto client = client_for(server);
  ASSERT_TRUE(client.get(server.url("/doc"), client_body_limit).ok());
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("User-Agent"), "CobaltReachPatcher/0.1.1");
  EXPECT_EQ(seen[0].header("Accept"), "*/*");
  // An empty header means none was sent.
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "");  // bodies arrive untransformed, lengths stay exact
  EXPECT_EQ(default_user_agent(), "CobaltReachPatcher/0.1.1");
}

TEST(HttpClient, GetReturnsStatusAndBodyWhateverTheStatus) {
  test::HttpsServer server;
  server.script("/a", {test::Reply::status_only(500, "{\"online\":true}")});
  server.serve("/b", std::string("\0binary\xff", 8));
  auto client = client_for(server);
  auto a = client.get(server.url("/a"), client_body_limit);
  ASSERT_TRUE(a.ok()) << a.error().render();
  EXPECT_EQ(a->status, 500);
  EXPECT_EQ(a->body, "{\"online\":true}");
  auto b = client.get(server.url("/b"), client_body_limit);  // the same client, a second request
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->status, 200);
  EXPECT_EQ(b->body, std::string("\0binary\xff", 8));
  auto missing = client.get(server.url("/nothing"), client_body_limit);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->status, 404);
}

TEST(HttpClient, StreamReportsTheExactLengthOnlyWhenAnnounced) {
  test::HttpsServer server;
  const std::string body = test::HttpsServer::generated_body(100000);
  server.serve("/len", body);
  server.script("/chunked", {test::Reply::without_length(body)});
  server.script("/empty", {test::Reply::status_only(204)});
  auto client = client_for(server);
  struct Case {
    std::string path;
    std::optional<std::uint64_t> length;
    std::string body;
    long status;
  };
  for (const auto& c : std::vector<Case>{
           {"/len", 100000, body, 200}, {"/chunked", std::nullopt, body, 200}, {"/empty", std::nullopt, "", 204}}) {
    Recorder r;
    // The two labels name the phase of a transport error: the first for the request, the second
    // for reading the body, as the error test below checks.
    const auto result = client.stream(server.url(c.path), r, {"req", "body"});
    ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().render();
    EXPECT_EQ(r.responses, 1) << c.path;
    EXPECT_EQ(r.status, c.status) << c.path;
    // A 204 has no body, so its reported length is not checked.
    if (c.path != "/empty") {
      EXPECT_EQ(r.length, c.length) << c.path;
    }
    EXPECT_EQ(r.body, c.body) << c.path;
  }
}

TEST(HttpClient, ReceiverErrorsComeBackUnchangedAndTransportErrorsNameTheirPhase) {
  test::HttpsServer server;
  server.serve("/big", test::HttpsServer::generated_body(1 << 20));
  server.script("/short", {test::Reply::lying_length("abc", 10)});
  auto client = client_for(server);

  Recorder stop;
  stop.fail_after = 1;
  auto stopped = client.stream(server.url("/big"), stop, {"req", "body"});
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().render(), "receiver says stop");
  // Less than the full 1 MiB arrived, so the stream stopped once the receiver failed.
  EXPECT_LT(stop.body.size(), std::size_t{1} << 20);

  Recorder cut;
  auto truncated = client.stream(server.url("/short"), cut, {"req", "body"});
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().message(), "body");
  EXPECT_EQ(cut.responses, 1);
  // The announced 10 is reported even though only 3 bytes follow.
  EXPECT_EQ(cut.length, 10u);

  // Nothing listens on a port that a server just gave up.
  std::string dead_url;
  {
    // The server is gone at the end of this block, so its URL points at a closed port.
    test::HttpsServer gone;
    dead_url = gone.url("/x");
  }
  Recorder refused;
  auto failed = client.stream(dead_url, refused, {"req", "body"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "req");
  EXPECT_EQ(refused.responses, 0);

  // The client still works after failures.
  EXPECT_EQ(client.get(server.url("/big"), client_body_limit)->body.size(), std::size_t{1} << 20);
}

TEST(HttpClient, FollowsAtMostTenRedirectsAndOnlyToHttps) {
  test::HttpsServer server;
  server.serve("/end", "landed");
  // /hop/N redirects to /hop/N-1, /hop/0 to /end: N+1 redirects in all.
  for (int i = 0; i <= 11; ++i) {
    // Even N redirects with 301, odd N with 302, so both codes are exercised.
    server.redirect("/hop/" + std::to_string(i), i == 0 ? "/end" : "/hop/" + std::to_string(i - 1), 301 + (i % 2));
  }
  test::Reply with_body = test::Reply::redirect("/end", 302);
  with_body.body = "<a href='/end'>moved</a>";
  server.script("/with-body", {with_body});
  server.redirect("/to-http", "http://127.0.0.1:" + std::to_string(server.port()) + "/end");
  server.redirect("/to-file", "file:///etc/hostname");
  auto client = client_for(server);

  // /hop/9 takes 10 redirects: 9 down to 0, then 0 to /end.
  auto ten = client.get(server.url("/hop/9"), client_body_limit);
  ASSERT_TRUE(ten.ok()) << ten.error().render();
  EXPECT_EQ(ten->body, "landed");

  // The body of a redirect that is followed is not part of the response.
  Recorder followed;
  ASSERT_TRUE(client.stream(server.url("/with-body"), followed, {"req", "body"}).ok());
  EXPECT_EQ(followed.responses, 1);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "landed");

  // /hop/10 takes 11 redirects, one past the limit.
  auto eleven = client.get(server.url("/hop/10"), client_body_limit);
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().message(), "http request");

  for (const char* path : {"/to-http", "/to-file"}) {
    auto refused = client.get(server.url(path), client_body_limit);
    ASSERT_FALSE(refused.ok()) << path;
    EXPECT_EQ(refused.error().message(), "http request") << path;
  }
  // The 11-hop chain stopped before /end, and the refused redirects to http and file never reached
  // it.
  EXPECT_EQ(server.requests("/end"), 2);  // only the ten-hop chain and the redirect with a body arrived
}

TEST(HttpClient, TrustsOnlyTheSystemStoreAndTheConfiguredFileNeverTheEnvironment) {
  ZU_SKIP_UNDER_WINE("without a CA file wine's Schannel accepts a certificate whose authority is in no store");
  test::HttpsServer server;
  server.serve("/doc", "x");
  const std::string ca = server.ca_file().string();
  const std::string ca_dir = server.ca_file().parent_path().string();
  // Every variable that other TLS tools read for trust points at the server's CA, yet a client
  // built without options must still refuse the certificate.
  const test::ScopedEnv env[] = {{"SSL_CERT_FILE", ca},
                                 {"SSL_CERT_DIR", ca_dir},
                                 {"CURL_CA_BUNDLE", ca},
                                 {"REQUESTS_CA_BUNDLE", ca},
                                 {"CURL_HOME", ca_dir}};
  auto plain = build_http_client();
  ASSERT_TRUE(plain.ok());
  auto refused = plain->get(server.url("/doc"), client_body_limit);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "http request");
  // The root cause names the certificate, so the refusal is about trust and not the connection.
  EXPECT_NE(refused.error().root_cause().find("certificate"), std::string::npos) << refused.error().render();
  // The same CA given as the configured file is accepted.
  EXPECT_TRUE(client_for(server).get(server.url("/doc"), client_body_limit).ok());
}

TEST(HttpClient, BuildFailsOnAnUnusableCaFile) {
  test::TempDir dir;
  test::write_file(dir / "empty.pem", "no certificate here\n");
  // A file that does not exist and a file holding no certificate both make the build fail.
  for (const auto& file : {dir / "missing.pem", dir / "empty.pem"}) {
    auto client = build_http_client({.extra_ca_file = file.string()});
    ASSERT_FALSE(client.ok()) << file;
    EXPECT_EQ(client.error().message(), "build http client") << file;
  }
}

TEST(HttpClient, TaskOptionsSupplyTheExtraCaFile) {
  test::HttpsServer server;
  server.serve("/doc", "x");
  // http_client_options turns a CA file path into options that also carry the default user agent.
  auto client = build_http_client(http_client_options(server.ca_file().string()));
  ASSERT_TRUE(client.ok());
  EXPECT_EQ(client->user_agent(), "CobaltReachPatcher/0.1.1");
  EXPECT_TRUE(client->get(server.url("/doc"), client_body_limit).ok());
}

}  // namespace
}  // namespace zu
