// Resumed downloads against the loopback server, which honours ranges or
// misbehaves as scripted: the result is always the server's current file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>

#include "download/src/download_rules.h"
#include "download/src/partial_record.h"
#include "support/file_links.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "temp_files.h"
#include "zu/build_config.h"
#include "zu/download.h"

namespace zu {
namespace {

using namespace std::chrono_literals;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Resume : public ::testing::Test {
 protected:
  Resume() : client_(std::move(build_http_client({.extra_ca_file = server_.ca_file().string()})).value()) {}

  Status fetch(const DownloadProgress& progress = go_on, std::optional<std::uint64_t> expected = std::nullopt) {
    return detail::download_resumable_with(client_, server_.url("/f.bin"), dest_, progress, expected,
                                           {max_download_bytes, 0ms});
  }

  // A first answer that announces the whole file and breaks off after half.
  test::Reply cut_off(const std::string& etag = "\"v1\"") const {
    test::Reply r = test::Reply::lying_length(content_.substr(0, half_), content_.size());
    r.headers.emplace_back("ETag", etag);
    return r;
  }
  test::Reply ranged(std::string body, const std::string& etag = "\"v1\"") const {
    test::Reply r = test::Reply::ok(std::move(body));
    r.headers.emplace_back("ETag", etag);
    r.ranges = true;
    return r;
  }
  // The Range header of every request, in order ("" for none).
  std::vector<std::string> ranges_asked() const {
    std::vector<std::string> out;
    for (const auto& r : server_.seen()) out.push_back(r.header("Range"));
    return out;
  }
  detail::PartialRecord record(std::string validator = "\"v1\"") const {
    return {std::string(launcher_version()), server_.url("/f.bin"), std::move(validator), planted_name};
  }
  // A partial body and its record as an earlier transfer left them (no
  // record: the body alone).
  void plant(std::string_view bytes, const std::optional<detail::PartialRecord>& rec) const {
    std::filesystem::create_directories(dest_.parent_path());
    std::ofstream(dest_.parent_path() / planted_name, std::ios::binary) << bytes;
    std::filesystem::remove(download_record_path(dest_));
    if (rec) std::ofstream(download_record_path(dest_), std::ios::binary) << detail::format_partial_record(*rec);
  }
  std::uint64_t kept_bytes() const {
    const auto kept = test::download_temp_files(dest_);
    return kept.size() == 1 ? std::filesystem::file_size(kept[0]) : 0;
  }
  static constexpr const char* planted_name = "f.bin.0000000000000000.zupatcher_download_tmp";

  static bool go_on(std::uint64_t /*done*/, std::optional<std::uint64_t> /*total*/) { return true; }

  test::HttpsServer server_;
  HttpClient client_;
  test::TempDir dir_;
  std::filesystem::path dest_ = dir_ / "work" / "f.bin";
  std::string content_ = test::HttpsServer::generated_body(300 * 1024);
  std::size_t half_ = 150 * 1024;
  test::LogCapture log_{"zu_patch_core::download"};
};

TEST_F(Resume, ADroppedConnectionIsContinuedFromTheKeptBytesWithIfRange) {
  server_.script("/f.bin", {cut_off(), ranged(content_)});
  std::vector<std::uint64_t> reported;
  ASSERT_TRUE(fetch([&](std::uint64_t done, auto) {
                reported.push_back(done);
                return true;
              }).ok());
  EXPECT_EQ(file_text(dest_), content_);
  EXPECT_THAT(ranges_asked(), ::testing::ElementsAre("", "bytes=" + std::to_string(half_) + "-"));
  EXPECT_EQ(server_.seen()[1].header("If-Range"), "\"v1\"");
  // The second answer counts on from the kept bytes, never from zero again.
  EXPECT_EQ(std::count(reported.begin(), reported.end(), 0u), 1);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_FALSE(test::has_download_temp_file(dest_));
  EXPECT_FALSE(std::filesystem::exists(download_record_path(dest_)));
}

// Cancel keeps the bytes and their record; a later run (another call)
// continues them, with the Last-Modified date when there is no strong ETag.
TEST_F(Resume, ACancelledTransferIsContinuedByTheNextRun) {
  const std::string date = "Sun, 13 Dec 2026 10:00:00 GMT";
  test::Reply first = ranged(content_, "W/\"weak\"");
  first.headers.emplace_back("Last-Modified", date);
  first.piece_size = 16 * 1024;
  test::Reply second = first;
  server_.script("/f.bin", {first, second});
  const auto cancelled = fetch([&](std::uint64_t done, auto) { return done < half_; });
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(cancelled.error().cancelled());
  EXPECT_GE(kept_bytes(), half_);
  EXPECT_TRUE(std::filesystem::exists(download_record_path(dest_)));

  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(file_text(dest_), content_);
  ASSERT_EQ(server_.seen().size(), 2u);
  EXPECT_THAT(server_.seen()[1].header("Range"), ::testing::StartsWith("bytes="));
  EXPECT_EQ(server_.seen()[1].header("If-Range"), date);
}

// However the server answers the ranged request, the file is the server's
// current one and at most one request from zero follows within the attempt.
TEST_F(Resume, AServerThatMisbehavesOnRangesNeverLeavesAWrongFile) {
  const std::string changed = test::HttpsServer::generated_body(310 * 1024).substr(7);
  const std::string from_half = "bytes=" + std::to_string(half_) + "-";
  test::Reply wrong_range = ranged(content_);
  wrong_range.content_range = "bytes 0-10/" + std::to_string(content_.size());
  test::Reply longer_promise = ranged(content_);
  longer_promise.content_range = "bytes " + std::to_string(half_) + "-" + std::to_string(content_.size() + 99) + "/" +
                                 std::to_string(content_.size() + 100);
  const struct {
    std::string name;
    std::vector<test::Reply> then;
    std::string want;
    std::vector<std::string> ranges;
  } cases[] = {
      {"ranges ignored: 200", {test::Reply::ok(content_)}, content_, {"", from_half}},
      {"file changed: new ETag", {ranged(changed, "\"v2\"")}, changed, {"", from_half}},
      {"wrong Content-Range", {wrong_range, ranged(content_)}, content_, {"", from_half, ""}},
      {"body shorter than the range promised", {longer_promise, ranged(content_)}, content_, {"", from_half, ""}},
      {"416", {test::Reply::status_only(416), ranged(content_)}, content_, {"", from_half, ""}},
  };
  for (const auto& c : cases) {
    test::HttpsServer server;
    std::vector<test::Reply> script = {cut_off()};
    script.insert(script.end(), c.then.begin(), c.then.end());
    auto client = std::move(build_http_client({.extra_ca_file = server.ca_file().string()})).value();
    server.script("/f.bin", script);
    const auto result = detail::download_resumable_with(client, server.url("/f.bin"), dest_, go_on, std::nullopt,
                                                        {max_download_bytes, 0ms});
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().render();
    EXPECT_EQ(file_text(dest_), c.want) << c.name;
    std::vector<std::string> asked;
    for (const auto& r : server.seen()) asked.push_back(r.header("Range"));
    EXPECT_EQ(asked, c.ranges) << c.name;
    EXPECT_FALSE(test::has_download_temp_file(dest_)) << c.name;
  }
}

// When the request from zero that follows a bad ranged answer fails as
// well, the attempt ends there: one restart from zero per attempt, never a
// loop, and nothing is left that could be taken for the file.
TEST_F(Resume, AtMostOneRestartFromZeroPerAttempt) {
  test::Reply wrong_range = ranged(content_);
  wrong_range.content_range = "bytes 0-10/" + std::to_string(content_.size());
  const struct {
    std::string name;
    test::Reply bad;
  } cases[] = {
      {"wrong Content-Range", wrong_range},
      {"416", test::Reply::status_only(416)},
  };
  for (const auto& c : cases) {
    test::HttpsServer server;
    // The kept half and its record, as an earlier cut-off transfer left them.
    std::filesystem::remove_all(dest_.parent_path());
    std::filesystem::create_directories(dest_.parent_path());
    auto rec = record();
    rec.url = server.url("/f.bin");
    plant(content_.substr(0, half_), rec);
    test::Reply cut = test::Reply::lying_length(content_.substr(0, half_), content_.size());
    server.script("/f.bin", {c.bad, cut});
    auto client = std::move(build_http_client({.extra_ca_file = server.ca_file().string()})).value();
    const auto result =
        detail::resumable_attempt(client, server.url("/f.bin"), dest_, go_on, max_download_bytes, std::nullopt);
    EXPECT_FALSE(result.ok()) << c.name;
    std::vector<std::string> asked;
    for (const auto& r : server.seen()) asked.push_back(r.header("Range"));
    EXPECT_EQ(asked, (std::vector<std::string>{"bytes=" + std::to_string(half_) + "-", ""})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dest_)) << c.name;
  }
}

// Kept bytes that cannot be trusted are deleted before the request, which
// then asks for the whole file.
TEST_F(Resume, APartialFromAnotherVersionOrUrlOrTooLargeIsDiscarded) {
  auto other_version = record();
  other_version.launcher_version = "0.0.1";
  auto other_url = record();
  other_url.url = server_.url("/other.bin");
  const struct {
    std::string name;
    std::string bytes;
    std::optional<detail::PartialRecord> rec;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {"another launcher version", content_.substr(0, half_), other_version, std::nullopt},
      {"another URL", content_.substr(0, half_), other_url, std::nullopt},
      {"no record", content_.substr(0, half_), std::nullopt, std::nullopt},
      {"larger than expected", content_ + "extra", record(), content_.size()},
  };
  for (const auto& c : cases) {
    test::HttpsServer server;
    server.script("/f.bin", {ranged(content_)});
    auto rec = c.rec;
    if (rec && rec->url == server_.url("/f.bin")) rec->url = server.url("/f.bin");
    plant(c.bytes, rec);
    auto client = std::move(build_http_client({.extra_ca_file = server.ca_file().string()})).value();
    ASSERT_TRUE(detail::download_resumable_with(client, server.url("/f.bin"), dest_, go_on, c.expected,
                                                {max_download_bytes, 0ms})
                    .ok())
        << c.name;
    EXPECT_EQ(file_text(dest_), content_) << c.name;
    ASSERT_EQ(server.seen().size(), 1u) << c.name;
    EXPECT_EQ(server.seen()[0].header("Range"), "") << c.name;
  }
}

// The record names the kept body's file: a record planted to name a link, a
// second name of another file or another user's file must never make the
// download write there. The body is discarded and the file fetched whole.
TEST_F(Resume, ARecordNeverMakesTheDownloadWriteThroughALinkOrIntoAnotherFile) {
  const auto victim = dir_ / "victim";
  const struct {
    std::string name;
    std::function<std::error_code(const std::filesystem::path&)> make;
  } cases[] = {
      {"a link", [&](const auto& at) { return test::make_symlink(victim, at); }},
      {"a second name",
       [&](const auto& at) {
         std::error_code ec;
         std::filesystem::create_hard_link(victim, at, ec);
         return ec;
       }},
#ifndef _WIN32
      {"another user's file",
       [&](const auto& at) {
         if (::geteuid() != 0) return std::make_error_code(std::errc::operation_not_permitted);
         std::filesystem::copy_file(victim, at);
         return std::error_code(::chown(at.c_str(), 4242, 4242) == 0 ? 0 : errno, std::generic_category());
       }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dest_.parent_path());
    std::filesystem::create_directories(dest_.parent_path());
    test::write_file(victim, content_.substr(0, half_));
    if (const auto ec = c.make(dest_.parent_path() / planted_name)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << ec.message() << "\n";
      continue;
    }
    test::HttpsServer server;
    server.script("/f.bin", {ranged(content_)});
    auto client = std::move(build_http_client({.extra_ca_file = server.ca_file().string()})).value();
    auto rec = record();
    rec.url = server.url("/f.bin");
    std::ofstream(download_record_path(dest_), std::ios::binary) << detail::format_partial_record(rec);
    ASSERT_TRUE(detail::download_resumable_with(client, server.url("/f.bin"), dest_, go_on, std::nullopt,
                                                {max_download_bytes, 0ms})
                    .ok());
    EXPECT_EQ(file_text(dest_), content_);
    EXPECT_EQ(file_text(victim), content_.substr(0, half_));
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].header("Range"), "");
    EXPECT_FALSE(std::filesystem::exists(dest_.parent_path() / planted_name));
  }
}

// Without a validator nothing could tell whether the kept bytes still belong
// to the file, so they are not kept.
TEST_F(Resume, BytesWithoutAValidatorAreNotKept) {
  server_.script("/f.bin",
                 {test::Reply::lying_length(content_.substr(0, half_), content_.size()), test::Reply::ok(content_)});
  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(file_text(dest_), content_);
  EXPECT_THAT(ranges_asked(), ::testing::ElementsAre("", ""));
}

}  // namespace
}  // namespace zu
