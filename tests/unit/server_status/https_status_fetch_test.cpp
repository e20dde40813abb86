#include "server_status/https_status_fetch.h"

#include <gtest/gtest.h>

#include "support/https_server.h"
#include "support/tcp_listener.h"
#include "support/wine.h"

namespace zu::app {
namespace {

// A cycle against a real HTTPS server, with a listening TCP port behind it
// for the fallback (so a fallback shows as plain "online").
TEST(HttpsStatusFetch, TheDocumentDecidesWhateverTheHttpStatus) {
  test::HttpsServer server;
  test::TcpListener login("127.0.0.1");
  server.serve("/up", R"({"online": true, "players": 57})");
  server.serve("/null", R"({"online": true, "players": null})");
  server.serve("/down", R"({"online": false})");
  server.script("/error500", {test::Reply::status_only(500, R"({"online": true, "players": 3})")});
  server.script("/html", {test::Reply::status_only(502, "<html><body>Bad Gateway</body></html>")});
  const struct {
    std::string path;
    StatusSnapshot want;
  } cases[] = {
      {"/up", {StatusCode::online_with_players, 57}},
      {"/null", {StatusCode::online, 0}},
      {"/down", {StatusCode::offline, 0}},  // even with the login port open
      {"/error500", {StatusCode::online_with_players, 3}},
      {"/html", {StatusCode::online, 0}},     // fell back to the TCP probe
      {"/missing", {StatusCode::online, 0}},  // 404 page: fallback as well
  };
  const StatusFetch fetch = https_status_fetch({.extra_ca_file = server.ca_file().string()});
  for (const auto& c : cases) {
    StatusSlot slot(StatusCode::checking);
    run_probe_cycle({.host = "127.0.0.1", .port = login.port(), .url = server.url(c.path)}, fetch, slot);
    EXPECT_EQ(slot.get(), c.want) << c.path;
  }
  // One request per cycle: the document is not retried.
  EXPECT_EQ(server.seen().size(), std::size(cases));
}

TEST(HttpsStatusFetch, ReturnsTheStatusAndBodyAsTheyCame) {
  test::HttpsServer server;
  server.script("/s", {test::Reply::status_only(500, "oops")});
  const auto reply = https_status_fetch({.extra_ca_file = server.ca_file().string()})(server.url("/s"));
  ASSERT_TRUE(reply.ok()) << reply.error().render();
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "oops");
}

TEST(HttpsStatusFetch, AnUnusableServerOrClientFallsBackToTcp) {
  test::HttpsServer server;
  server.serve("/up", R"({"online": true, "players": 57})");
  const std::uint16_t refused = test::closed_port();
  const struct {
    std::string name;
    HttpClientOptions options;
    std::string url;
    std::string host;
    StatusCode want;
  } cases[] = {
      // Our CA is not trusted: the TLS handshake fails.
      {"untrusted", {}, server.url("/up"), "127.0.0.1", StatusCode::offline},
      {"refused",
       {.extra_ca_file = server.ca_file().string()},
       "https://127.0.0.1:" + std::to_string(refused) + "/",
       "127.0.0.1",
       StatusCode::offline},
      {"no host", {.extra_ca_file = server.ca_file().string()}, "not a url", "", StatusCode::disabled},
      {"no client", {.extra_ca_file = "/nonexistent/ca.pem"}, server.url("/up"), "", StatusCode::disabled},
  };
  for (const auto& c : cases) {
    // Without a CA file wine's Schannel accepts a certificate whose authority
    // is in no store: the handshake does not fail there.
    if (c.name == "untrusted" && test::under_wine()) continue;
    StatusSlot slot(StatusCode::checking);
    run_probe_cycle({.host = c.host, .port = refused, .url = c.url}, https_status_fetch(c.options), slot);
    EXPECT_EQ(slot.get().code, c.want) << c.name;
  }
}

// A document past 64 KiB, or a server that stops sending, fails the fetch
// (the cycle then falls back to the TCP probe) instead of growing or hanging.
TEST(HttpsStatusFetch, ABodyPastItsCapOrAStalledServerFailsTheFetch) {
  test::HttpsServer server;
  server.serve("/full", std::string(max_status_document_bytes, ' '));
  server.serve("/over", std::string(max_status_document_bytes + 1, ' '));
  server.script("/endless", {test::Reply::without_length(std::string(256 * 1024, ' '))});
  test::Reply stalled = test::Reply::ok("{\"on");
  stalled.stall = true;
  server.script("/stall", {stalled});
  NetworkLimits quick = status_document_limits();
  quick.total_timeout = std::chrono::seconds(1);
  const StatusFetch fetch = https_status_fetch({.extra_ca_file = server.ca_file().string()}, quick);

  EXPECT_TRUE(fetch(server.url("/full")).ok());
  for (const char* path : {"/over", "/endless"}) {
    const auto reply = fetch(server.url(path));
    ASSERT_FALSE(reply.ok()) << path;
    EXPECT_EQ(reply.error().render(), "respuesta demasiado grande (más de 65536 bytes)") << path;
  }
  const auto stalled_reply = fetch(server.url("/stall"));
  ASSERT_FALSE(stalled_reply.ok());
  EXPECT_EQ(stalled_reply.error().message(), "read body");
  server.release();
}

}  // namespace
}  // namespace zu::app
