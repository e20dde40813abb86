// Networks that stall or never end: the connect time-out, the low-speed
// limit, and cancel while nothing arrives, through the real client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/https_server.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "support/test_manifest.h"
#include "support/tool_run.h"
#include "support/wine.h"
#include "zu/download.h"
#include "zu/http.h"

namespace zu {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Discard final : ResponseReceiver {
  Status on_response(long /*status*/, std::optional<std::uint64_t> /*length*/) override { return ok(); }
  Status on_body(ByteView /*chunk*/) override { return ok(); }
};

// Headers and 8 bytes, then nothing until the server is released.
test::Reply stalled_reply() {
  test::Reply r = test::Reply::lying_length("8 bytes.", 1000);
  r.stall = true;
  return r;
}

HttpClient client_with(const test::HttpsServer& server, NetworkLimits limits, std::function<bool()> cancelled = {}) {
  auto client = build_http_client(
      {.extra_ca_file = server.ca_file().string(), .limits = limits, .cancelled = std::move(cancelled)});
  EXPECT_TRUE(client.ok()) << client.error().render();
  return std::move(client).value();
}

// A server that accepts and then sends nothing, one that never completes the
// connection, and one that sends a trickle are each given up by the limits.
TEST(NetworkLimits, StalledConnectionsAndBodiesAreGivenUp) {
  test::HttpsServer server;
  server.script("/stall", {stalled_reply()});
  test::Reply trickle = test::Reply::ok(std::string(4096, 't'));
  trickle.piece_size = 16;
  trickle.pause = 200ms;  // 80 bytes per second
  server.script("/trickle", {trickle});
  test::TcpListener silent("127.0.0.1", 0, 0);
  silent.stall();
  const NetworkLimits quick{.connect_timeout = 500ms, .low_speed_bytes = 1024, .low_speed_time = 1s};
  auto client = client_with(server, quick);

  const struct {
    std::string name, url, context;
  } cases[] = {
      {"headers and 8 bytes, then silence", server.url("/stall"), "body"},
      {"80 bytes per second", server.url("/trickle"), "body"},
      {"connection never completed", "https://127.0.0.1:" + std::to_string(silent.port()) + "/x", "request"},
  };
  for (const auto& c : cases) {
    Discard receiver;
    const auto start = Clock::now();
    const auto result = client.stream(c.url, receiver, {.request = "request", .body = "body"});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message(), c.context) << c.name << ": " << result.error().render();
    EXPECT_FALSE(result.error().cancelled()) << c.name;
    EXPECT_LT(Clock::now() - start, 10s) << c.name;
  }
  server.release();
}

// Cancel is asked while the client waits, so it ends a request within about
// a second even when no byte arrives, and is reported as a cancellation.
TEST(NetworkLimits, CancelEndsARequestThatReceivesNothing) {
  test::HttpsServer server;
  server.script("/stall", {stalled_reply()});
  test::TcpListener silent("127.0.0.1", 0, 0);
  silent.stall();
  std::atomic<bool> cancel{false};
  auto client = client_with(server, NetworkLimits{}, [&cancel] { return cancel.load(); });
  test::TempDir dir;

  const struct {
    std::string name, url;
  } cases[] = {
      {"body stalled", server.url("/stall")},
      {"still connecting", "https://127.0.0.1:" + std::to_string(silent.port()) + "/x"},
  };
  for (const auto& c : cases) {
    cancel = false;
    std::thread press([&cancel] {
      std::this_thread::sleep_for(300ms);
      cancel = true;
    });
    const auto start = Clock::now();
    const auto result = download_file(client, c.url, dir / "f.bin", [](auto, auto) { return true; });
    press.join();
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_TRUE(result.error().cancelled()) << c.name << ": " << result.error().render();
    EXPECT_EQ(result.error().render(), "descarga cancelada") << c.name;
    EXPECT_LT(Clock::now() - start, 5s) << c.name;  // the defaults alone would wait 30 s
    EXPECT_FALSE(std::filesystem::exists(dir / "f.bin")) << c.name;
  }
  server.release();
}

// Ctrl-C in `zupatch update` while the manifest server sends nothing ends the
// run as cancelled (exit 130), long before the low-speed limit would.
TEST(NetworkLimits, CtrlCStopsAnUpdateWaitingForTheManifest) {
  test::HttpsServer server;
  server.script("/manifest.json", {stalled_reply()});
  test::TempDir dir;
  std::filesystem::create_directory(dir / "game");
  const std::string command = test::zupatch_command() +
                              " update --game-dir game --server-id ctrl-c-test --manifest-url " +
                              server.url("/manifest.json") + " --pubkey " + to_hex(test::test_key()) + " --ca-file " +
                              test::shell_quote(server.ca_file().string());
  const auto start = Clock::now();
  const auto run = test::run_interrupted(dir.path(), command, 1s);
  if (run.interrupt_error) {
    server.release();
    ZU_SKIP_UNDER_WINE("wine cannot send Ctrl-Break to another process group: GenerateConsoleCtrlEvent fails with " +
                       run.interrupt_error.message());
    FAIL() << "Ctrl-Break could not be sent: " << run.interrupt_error.message();
  }
  EXPECT_EQ(run.status, 130) << run.out << run.err;
  EXPECT_THAT(run.err, ::testing::HasSubstr("descarga cancelada"));
  EXPECT_LT(Clock::now() - start, 10s);
  server.release();
}

}  // namespace
}  // namespace zu
