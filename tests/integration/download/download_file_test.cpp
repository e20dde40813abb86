#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "download/src/download_rules.h"
#include "support/file_links.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "temp_files.h"
#include "zu/download.h"

namespace zu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A server, a client that trusts it, a folder, and the download warnings.
class Download : public ::testing::Test {
 protected:
  Download() : client_(std::move(build_http_client({.extra_ca_file = server_.ca_file().string()})).value()) {}

  // Retries without waiting, with the given size limit.
  Status fetch(const std::string& path, const std::filesystem::path& dest, const DownloadProgress& progress,
               std::uint64_t max_bytes = max_download_bytes) {
    return detail::download_file_with(client_, server_.url(path), dest, progress, {max_bytes, 0ms});
  }

  std::vector<std::string> warnings() const { return log_.texts(spdlog::level::warn); }

  static bool go_on(std::uint64_t /*done*/, std::optional<std::uint64_t> /*total*/) { return true; }

  test::HttpsServer server_;
  HttpClient client_;
  test::TempDir dir_;
  test::LogCapture log_{"zu_patch_core::download"};
};

// Every attempt writes a new file under a random name beside the
// destination: a name planted in advance (a link to another file) is never
// written through.
TEST_F(Download, TheTemporaryFileIsNewEveryTimeAndNeverALinkPlantedBeside) {
  const auto dest = dir_ / "f.bin";
  test::write_file(dir_ / "victim", "precious");
  for (const char* planted : {"f.zupatcher_download_tmp", "f.bin.zupatcher_download_tmp"}) {
    ZU_MAKE_SYMLINK_OR_SKIP(dir_ / "victim", dir_ / planted);
  }
  std::vector<std::string> names;
  server_.script("/f.bin", {test::Reply::ok("new content")});
  const auto result = download_file(client_, server_.url("/f.bin"), dest, [&](auto, auto) {
    for (const auto& temp : test::download_temp_files(dest)) {
      if (std::filesystem::is_symlink(temp)) continue;  // the planted ones
      names.push_back(temp.filename().string());
    }
    return true;
  });
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(test::read_file(dest), "new content");
  EXPECT_EQ(test::read_file(dir_ / "victim"), "precious");
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    EXPECT_TRUE(name.starts_with("f.bin.")) << name;
    EXPECT_EQ(name.size(), std::string("f.bin.").size() + 16 + download_temp_suffix.size()) << name;
  }
}

TEST_F(Download, TwoServerErrorsThenSuccessGivesTheFileAfterTwoWarningsAndTheRealWaits) {
  server_.script("/f.bin", {test::Reply::status_only(503), test::Reply::status_only(503), test::Reply::ok("content")});
  const auto dest = dir_ / "f.bin";
  const auto start = std::chrono::steady_clock::now();
  const auto result = download_file(client_, server_.url("/f.bin"), dest, go_on);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(test::read_file(dest), "content");
  EXPECT_EQ(server_.requests("/f.bin"), 3);
  EXPECT_GE(waited, 1200ms);  // 400 ms after the first failure, 800 ms after the second
  const auto w = warnings();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_THAT(w[0], StartsWith("descarga intento 1/3 falló: http status: "));
  EXPECT_THAT(w[1], StartsWith("descarga intento 2/3 falló: http status: "));
  EXPECT_THAT(w[0], HasSubstr("503"));
  EXPECT_FALSE(test::has_download_temp_file(dest));
}

TEST_F(Download, PlainHttpAndUnparsableUrlsAreRefusedWithoutARequest) {
  const std::string http = "http://127.0.0.1:" + std::to_string(server_.port()) + "/f.bin";
  auto refused = download_file(client_, http, dir_ / "f.bin", go_on);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().render(), "solo se permiten URLs HTTPS: " + http);
  auto invalid = download_file(client_, "https://", dir_ / "f.bin", go_on);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().message(), "URL inválida: https://");
  EXPECT_TRUE(server_.seen().empty());
  EXPECT_TRUE(warnings().empty());
}

// Every failure of an attempt is retried twice, logged three times, and the
// third error is returned; the temporary file never stays behind and an
// existing destination keeps its content.
TEST_F(Download, FailedAttemptsAreRetriedAndLeaveTheDestinationAlone) {
  struct Case {
    const char* name;
    test::Reply reply;
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {"not found", test::Reply::status_only(404, "missing"), "http status: "},
      {"server error with a long body", test::Reply::status_only(500, std::string(100000, 'e')), "http status: "},
      {"body shorter than announced", test::Reply::lying_length("abc", 1000), "leer cuerpo: "},
      {"announced above the limit", test::Reply::lying_length("abc", max_download_bytes + 1),
       "archivo demasiado grande (536870913 bytes)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/case" + std::to_string(index++);
    server_.script(path, {c.reply});
    const auto dest = dir_ / "keep.bin";
    test::write_file(dest, "old");
    const auto before = warnings().size();
    const auto result = fetch(path, dest, go_on);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error().render(), StartsWith(c.error_prefix));
    EXPECT_FALSE(result.error().cancelled());
    EXPECT_EQ(server_.requests(path), 3);
    const auto w = warnings();
    ASSERT_EQ(w.size(), before + 3);
    EXPECT_EQ(w[before + 2], "descarga intento 3/3 falló: " + result.error().render());
    EXPECT_EQ(test::read_file(dest), "old");
    EXPECT_FALSE(test::has_download_temp_file(dest));
  }
}

TEST_F(Download, AnAnnouncedLengthAboveTheLimitFailsBeforeTheTemporaryFileExists) {
  server_.script("/big", {test::Reply::lying_length("x", max_download_bytes + 1)});
  // The parent folder is made after the size check: its absence shows that
  // nothing was created.
  const auto dest = dir_ / "sub" / "big.bin";
  int calls = 0;
  const auto result = detail::download_attempt(
      client_, server_.url("/big"), dest, [&](auto, auto) { return ++calls, true; }, max_download_bytes);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().render(), "archivo demasiado grande (536870913 bytes)");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sub"));
}

TEST_F(Download, AnAnnouncedLengthOfExactlyTheLimitIsAccepted) {
  // The body is not sent: the first progress call proves the length passed
  // the check and the temporary file exists, then the download is cancelled.
  server_.script("/limit", {test::Reply::lying_length("x", max_download_bytes)});
  const auto dest = dir_ / "limit.bin";
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> calls;
  bool temp_existed = false;
  const auto result = download_file(client_, server_.url("/limit"), dest, [&](auto done, auto total) {
    calls.emplace_back(done, total);
    temp_existed = test::has_download_temp_file(dest);
    return false;
  });
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().cancelled());
  EXPECT_THAT(calls, ElementsAre(std::pair<std::uint64_t, std::optional<std::uint64_t>>{0, max_download_bytes}));
  EXPECT_TRUE(temp_existed);
}

TEST_F(Download, AnUnannouncedBodyPassingTheLimitFailsAsSoonAsItPassesIt) {
  constexpr std::uint64_t limit = 100000;
  struct Case {
    std::uint64_t size;
    bool fits;
  };
  for (const auto c : {Case{limit, true}, Case{limit + 1, false}, Case{3 * limit, false}}) {
    SCOPED_TRACE(c.size);
    const std::string path = "/stream" + std::to_string(c.size);
    const std::string body = test::HttpsServer::generated_body(c.size);
    server_.script(path, {test::Reply::without_length(body)});
    const auto dest = dir_ / "s.bin";
    test::write_file(dest, "old");
    std::uint64_t most = 0;
    const auto result = fetch(
        path, dest,
        [&](std::uint64_t done, std::optional<std::uint64_t> total) {
          EXPECT_EQ(total, std::nullopt);
          most = std::max(most, done);
          return true;
        },
        limit);
    EXPECT_FALSE(test::has_download_temp_file(dest));
    if (c.fits) {
      ASSERT_TRUE(result.ok()) << result.error().render();
      EXPECT_EQ(test::read_file(dest), body);
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error().render(), StartsWith("archivo demasiado grande ("));
    EXPECT_LE(most, limit);  // the piece that passed the limit was never counted as written
    EXPECT_EQ(test::read_file(dest), "old");
  }
}

TEST_F(Download, CancellingOnTheFirstProgressCallIsNeitherRetriedNorLogged) {
  server_.serve("/f.bin", "content");
  const auto dest = dir_ / "f.bin";
  test::write_file(dest, "old");
  bool temp_existed = false;
  const auto result = download_file(client_, server_.url("/f.bin"), dest, [&](auto, auto) {
    temp_existed = test::has_download_temp_file(dest);
    return false;
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().render(), "descarga cancelada");
  EXPECT_EQ(result.error().kind(), ErrorKind::cancelled);
  EXPECT_TRUE(temp_existed);
  EXPECT_FALSE(test::has_download_temp_file(dest));
  EXPECT_EQ(test::read_file(dest), "old");
  EXPECT_EQ(server_.requests("/f.bin"), 1);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(Download, ProgressStartsAtZeroThenFollowsEveryPiece) {
  // Small pieces with a pause arrive one by one.
  test::Reply slow = test::Reply::ok(test::HttpsServer::generated_body(4000));
  slow.piece_size = 1000;
  slow.pause = 20ms;
  server_.script("/slow", {slow});
  std::vector<std::uint64_t> done;
  std::vector<std::optional<std::uint64_t>> totals;
  const auto result = fetch("/slow", dir_ / "slow", [&](std::uint64_t d, std::optional<std::uint64_t> t) {
    done.push_back(d);
    totals.push_back(t);
    return true;
  });
  ASSERT_TRUE(result.ok()) << result.error().render();
  // Progress is reported per piece the transport hands over. How many pieces
  // one hand-over holds is the TLS stack's business (Windows' stack sometimes
  // gives the first two together), so the test asks for what the player sees:
  // zero first, the whole size last, only growing, and a step in between.
  ASSERT_GE(done.size(), 3u) << "no progress while the body arrived";
  EXPECT_EQ(done.front(), 0u);
  EXPECT_EQ(done.back(), 4000u);
  for (std::size_t i = 1; i < done.size(); ++i) {
    EXPECT_GT(done[i], done[i - 1]);
    EXPECT_EQ(done[i] % 1000, 0u) << "a piece counted in part";
  }
  for (const auto& t : totals) EXPECT_EQ(t, 4000u);
  // A destination without an extension downloads into "<name>.zupatcher_download_tmp".
  EXPECT_EQ(test::read_file(dir_ / "slow").size(), 4000u);
}

TEST_F(Download, CancellingMidwayKeepsTheOldDestination) {
  test::Reply slow = test::Reply::ok(test::HttpsServer::generated_body(4000));
  slow.piece_size = 1000;
  slow.pause = 20ms;
  server_.script("/slow", {slow});
  const auto dest = dir_ / "slow.bin";
  test::write_file(dest, "old");
  int calls = 0;
  const auto result = fetch("/slow", dest, [&](auto, auto) { return ++calls < 3; });
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().cancelled());
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(test::read_file(dest), "old");
  EXPECT_FALSE(test::has_download_temp_file(dest));
}

TEST_F(Download, ACompleteBodyReplacesTheDestinationAndMissingFoldersAreMade) {
  const std::string body = test::HttpsServer::generated_body(300000);
  server_.serve("/f.bin", body);
  const auto existing = dir_ / "f.bin";
  test::write_file(existing, "old");
  ASSERT_TRUE(fetch("/f.bin", existing, go_on).ok());
  EXPECT_EQ(test::read_file(existing), body);
  const auto nested = dir_ / "a" / "b" / "f.bin";
  ASSERT_TRUE(fetch("/f.bin", nested, go_on).ok());
  EXPECT_EQ(test::read_file(nested), body);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "a" / "b"), {}), 1);
}

TEST_F(Download, FileSystemFailuresCarryTheirContexts) {
  server_.serve("/f.bin", "content");
  // A name that fits while the temporary name (16 random digits and a
  // suffix longer) does not; a non-empty folder where the destination should
  // go; a file where the parent folder should go.
  const std::string long_name(240, 't');
  std::filesystem::create_directories(dir_ / "r.bin" / "inside");
  test::write_file(dir_ / "plain", "x");
  struct Case {
    std::filesystem::path dest;
    std::string context;
  };
  for (const auto& c : {Case{dir_ / long_name, "crear temporal"}, Case{dir_ / "r.bin", "atomic rename"},
                        Case{dir_ / "plain" / "f.bin", ""}}) {
    SCOPED_TRACE(c.dest);
    const auto result = fetch("/f.bin", c.dest, go_on);
    ASSERT_FALSE(result.ok());
    if (c.context.empty()) {
      EXPECT_EQ(result.error().chain().size(), 1u);  // the file system's own message
    } else {
      EXPECT_EQ(result.error().message(), c.context);
    }
  }
  // A failed rename leaves the complete temporary file where it is: one for
  // each attempt, each a new file.
  const auto left = test::download_temp_files(dir_ / "r.bin");
  ASSERT_EQ(left.size(), 3u);
  for (const auto& file : left) EXPECT_EQ(test::read_file(file), "content");
}

TEST_F(Download, AStalledBodyEndsWhenTheServerGivesUp) {
  test::Reply stalled = test::Reply::ok("first bytes");
  stalled.stall = true;
  server_.script("/stall", {stalled});
  std::thread releaser([&] {
    std::this_thread::sleep_for(200ms);
    server_.release();
  });
  std::uint64_t got = 0;
  const auto result = fetch("/stall", dir_ / "stall.bin", [&](std::uint64_t done, auto) {
    got = std::max(got, done);
    return true;
  });
  releaser.join();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "leer cuerpo");
  EXPECT_EQ(got, 11u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "stall.bin"));
}

}  // namespace
}  // namespace zu
