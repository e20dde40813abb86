/*
 * Runs run_self_update_worker on the test's own thread against a local HTTPS server that serves a
 * replacement launcher, then drains every event it left on the channel and counts the repaint
 * calls it made. The launcher file on disk starts as "running", so each test can tell whether it
 * was replaced. SetUp points the worker at the server's own CA file; a test may swap in another
 * before calling run.
 */
#include "app/self_update_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <variant>
#include <vector>

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "zu/hash.h"

namespace zu::app {
namespace {

namespace fs = std::filesystem;

struct WorkerRun {
  std::vector<TaskEvent> events;
  int repaints = 0;
};

class SelfUpdateWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::test::write_file(launcher, "running");
    // "new launcher" is 12 bytes long, matching the size the release declares in the success test.
    server.serve("/rel/launcher.exe", "new launcher");
    extra_ca_file = server.ca_file().string();
  }

  // The worker returns before the channel is read, so the channel holds everything it sent. The
  // repaint counter is atomic because the worker calls the callback.
  WorkerRun run(ReleaseInfo release) {
    EventChannel channel;
    std::atomic<int> repaints = 0;
    run_self_update_worker(extra_ca_file, server.url("/rel/"), std::move(release), launcher, channel.sender(),
                           [&] { ++repaints; });
    WorkerRun out;
    while (auto event = channel.try_receive()) out.events.push_back(std::move(*event));
    out.repaints = repaints;
    return out;
  }

  [[nodiscard]] static std::vector<SelfUpdateDone> done_events(const WorkerRun& r) {
    std::vector<SelfUpdateDone> out;
    for (const auto& e : r.events) {
      if (const auto* done = std::get_if<SelfUpdateDone>(&e)) out.push_back(*done);
    }
    return out;
  }

  zu::test::TempDir dir;
  fs::path launcher = dir / "zupatcher.exe";
  zu::test::HttpsServer server;
  std::string extra_ca_file;
};

TEST_F(SelfUpdateWorkerTest, ReportsBytesThenTheLauncherToStart) {
  // The release URL is relative and is resolved against the "/rel/" base, which is where the file
  // is served.
  const auto r = run({.version = "0.2", .url = "launcher.exe", .hash = hash_hex(as_bytes("new launcher")), .size = 12});
  const auto done = done_events(r);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<fs::path>(done[0].result)) << std::get<std::string>(done[0].result);
  EXPECT_EQ(std::get<fs::path>(done[0].result), launcher);
  EXPECT_TRUE(std::holds_alternative<SelfUpdateDone>(r.events.back()));
  ASSERT_TRUE(std::holds_alternative<BytesEvent>(r.events[r.events.size() - 2]));
  EXPECT_EQ(std::get<BytesEvent>(r.events[r.events.size() - 2]).done, 12u);
  // The worker repaints once per event sent, the last one after the result, so the two counts
  // match.
  EXPECT_EQ(r.repaints, static_cast<int>(r.events.size()));  // one per event, the last after the result
  EXPECT_EQ(zu::test::read_file(launcher), "new launcher");
}

TEST_F(SelfUpdateWorkerTest, AFailureIsTheWholeChainAsText) {
  const std::string other = hash_hex(as_bytes("other"));
  // The digest of "other" never matches the served bytes. The result is the full error chain as
  // text, and the running launcher is left unchanged.
  const auto r = run({.version = "0.2", .url = "launcher.exe", .hash = other, .size = 12});
  const auto done = done_events(r);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<std::string>(done[0].result));
  EXPECT_EQ(std::get<std::string>(done[0].result),
            "hash del launcher descargado no coincide: hash mismatch: expected " + other + ", got " +
                hash_hex(as_bytes("new launcher")));
  EXPECT_GE(r.repaints, 1);
  EXPECT_EQ(zu::test::read_file(launcher), "running");
}

TEST_F(SelfUpdateWorkerTest, AClientThatCannotBeBuiltIsTheError) {
  // An empty CA file makes building the HTTP client fail, so the only event is the failure, there
  // is a single repaint, and no request reaches the server.
  zu::test::write_file(dir / "empty.pem", "");
  extra_ca_file = (dir / "empty.pem").string();
  const auto r = run({.version = "0.2", .url = "launcher.exe", .hash = "", .size = 0});
  ASSERT_EQ(r.events.size(), 1u);
  const auto& done = std::get<SelfUpdateDone>(r.events[0]);
  ASSERT_TRUE(std::holds_alternative<std::string>(done.result));
  EXPECT_EQ(std::get<std::string>(done.result).rfind("build http client", 0), 0u) << std::get<std::string>(done.result);
  EXPECT_EQ(r.repaints, 1);
  EXPECT_EQ(server.requests("/rel/launcher.exe"), 0);
}

}  // namespace
}  // namespace zu::app
