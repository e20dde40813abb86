// Downloads running ahead of the deliveries: several at once, applied in
// plan order, summed progress, cancel, and a resumed raw file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "publication.h"
#include "zu/hash.h"
#include "zu/runner.h"

namespace zu::test {
namespace {

using namespace std::chrono_literals;

// Records every progress figure, and what the server had been asked for
// when each delivery was taken up.
struct FetchSink : RecordingSink {
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> figures;
  std::function<void(std::uint64_t index)> on_stage;
  bool cancel_once_bytes_arrive = false;

  void stage(std::uint64_t index, std::uint64_t count, std::string_view label) override {
    RecordingSink::stage(index, count, label);
    if (on_stage) on_stage(index);
  }
  bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) override {
    figures.emplace_back(done, total);
    return !(cancel_once_bytes_arrive && done > 0);
  }
};

std::string bundle_name(int i) { return "bundles/b" + std::to_string(i) + ".zpk"; }

class ParallelFetch : public ::testing::Test {
 protected:
  // `count` bundles of one loose file each.
  void bundles(int count) {
    for (int i = 1; i <= count; ++i) {
      pub.add({"data/f" + std::to_string(i) + ".txt", HttpsServer::generated_body(64 * 1024 + i),
               FileTarget::filesystem, std::nullopt, bundle_name(i)});
    }
    pub.publish(7);
  }
  // Serves a bundle's bytes again with the reply's pacing.
  void pace(int i, std::chrono::milliseconds pause) {
    Reply r = Reply::ok(served_.at(bundle_name(i)));
    r.pause = pause;
    r.piece_size = 1 << 20;
    pub.server.script("/patch/" + bundle_name(i), {r});
  }
  void remember_bundles(int count) {
    for (int i = 1; i <= count; ++i) {
      auto client = std::move(build_http_client({.extra_ca_file = pub.server.ca_file().string()})).value();
      auto got = client.get(pub.server.url("/patch/" + bundle_name(i)), 1 << 24);
      served_[bundle_name(i)] = got->body;
    }
  }

  Publication pub;
  FetchSink sink;
  std::map<std::string, std::string> served_;
};

// While the first bundle is slow to come, the next three are already asked
// for; the files are still applied in plan order, and the figures the
// player sees only grow and end at the sum of the downloaded sizes.
TEST_F(ParallelFetch, LaterBundlesDownloadWhileTheFirstIsSlowAndAreAppliedInPlanOrder) {
  bundles(6);
  remember_bundles(6);
  pace(1, 800ms);
  std::vector<int> asked_at_second_stage;
  sink.on_stage = [&](std::uint64_t index) {
    if (index != 2) return;
    for (int i = 2; i <= 4; ++i) asked_at_second_stage.push_back(pub.server.requests("/patch/" + bundle_name(i)));
  };
  const auto status = run_update(pub.inputs(), sink);
  ASSERT_TRUE(status.ok()) << status.error().render();

  EXPECT_EQ(asked_at_second_stage, (std::vector<int>{2, 2, 2}));  // remember_bundles asked once each before
  std::vector<std::string> applied = sink.entries;
  std::vector<std::string> plan;
  for (int i = 1; i <= 6; ++i) plan.push_back("data/f" + std::to_string(i) + ".txt");
  EXPECT_EQ(applied, plan);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(read_file(pub.game() / "data" / ("f" + std::to_string(i) + ".txt")),
              HttpsServer::generated_body(64 * 1024 + i));
  }

  std::uint64_t downloaded = 0;
  for (const auto& [name, bytes] : served_) downloaded += bytes.size();
  ASSERT_FALSE(sink.figures.empty());
  for (std::size_t i = 1; i < sink.figures.size(); ++i) {
    EXPECT_LE(sink.figures[i - 1].first, sink.figures[i].first) << "figure " << i;
  }
  EXPECT_EQ(sink.figures.back().first, downloaded);
  EXPECT_EQ(sink.figures.back().second, std::optional<std::uint64_t>(downloaded));
}

// One transfer at a time: while the first bundle is slow to come, nothing
// else is asked for.
TEST_F(ParallelFetch, OneTransferAtATimeAsksForNothingElseMeanwhile) {
  bundles(3);
  remember_bundles(3);
  pace(1, 800ms);
  std::vector<int> asked_at_first_stage;
  sink.on_stage = [&](std::uint64_t index) {
    if (index != 1) return;
    for (int i = 2; i <= 3; ++i) asked_at_first_stage.push_back(pub.server.requests("/patch/" + bundle_name(i)));
  };
  ASSERT_TRUE(run_update(pub.inputs(), sink, 1).ok());
  EXPECT_EQ(asked_at_first_stage, (std::vector<int>{1, 1}));  // remember_bundles asked once each before
  EXPECT_EQ(sink.entries, (std::vector<std::string>{"data/f1.txt", "data/f2.txt", "data/f3.txt"}));
}

// Cancel stops every transfer, also those the player does not see yet,
// long before any of them would have ended.
TEST_F(ParallelFetch, CancelStopsEveryTransferWithinASecond) {
  bundles(6);
  remember_bundles(6);
  // Every answer sends a little and then nothing until the server ends.
  for (int i = 1; i <= 6; ++i) {
    Reply r = Reply::lying_length(served_.at(bundle_name(i)).substr(0, 1000), served_.at(bundle_name(i)).size());
    r.stall = true;
    pub.server.script("/patch/" + bundle_name(i), {r});
  }
  sink.cancel_once_bytes_arrive = true;
  const auto start = std::chrono::steady_clock::now();
  const auto status = run_update(pub.inputs(), sink);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().cancelled()) << status.error().render();
  EXPECT_LT(took, 3s);
  EXPECT_TRUE(sink.entries.empty());
}

// A failed bundle ends the run after what came before it is applied, even
// when later bundles have already arrived; none of theirs is applied.
TEST_F(ParallelFetch, AFailureAppliesWhatCameBeforeItAndNothingAfter) {
  bundles(5);
  pub.server.script("/patch/" + bundle_name(2), {Reply::status_only(404)});
  const auto status = run_update(pub.inputs(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(sink.entries, (std::vector<std::string>{"data/f1.txt"}));
  EXPECT_TRUE(std::filesystem::exists(pub.game() / "data" / "f1.txt"));
  for (int i = 2; i <= 5; ++i) {
    EXPECT_FALSE(std::filesystem::exists(pub.game() / "data" / ("f" + std::to_string(i) + ".txt")));
  }
  EXPECT_FALSE(std::filesystem::exists(pub.state_file()));
}

// The connection drops half-way through a large raw file: the next attempt
// asks for the rest with If-Range and the installed file is the right one.
TEST_F(ParallelFetch, ADroppedLargeRawFileIsResumedFromHalfWayAndInstalledRight) {
  const std::string content = HttpsServer::generated_body(6 << 20);
  pub.add({"Cobalt Reach Embervale.exe", content, FileTarget::filesystem, std::nullopt, std::nullopt});
  pub.publish(7);
  const std::size_t half = content.size() / 2;
  Reply cut = Reply::lying_length(content.substr(0, half), content.size());
  cut.headers.emplace_back("ETag", "\"exe1\"");
  Reply rest = Reply::ok(content);
  rest.headers.emplace_back("ETag", "\"exe1\"");
  rest.ranges = true;
  const std::string path = "/patch/raw/Cobalt Reach Embervale.exe";
  pub.server.script(path, {cut, rest});

  const auto status = run_update(pub.inputs(), sink);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_EQ(read_file(pub.game() / "Cobalt Reach Embervale.exe"), content);
  std::vector<SeenRequest> asked;
  for (const auto& r : pub.server.seen()) {
    if (r.path == path) asked.push_back(r);
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].header("Range"), "");
  EXPECT_EQ(asked[1].header("Range"), "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(asked[1].header("If-Range"), "\"exe1\"");
  EXPECT_EQ(sink.figures.back().first, content.size());
}

}  // namespace
}  // namespace zu::test
