// `zupatch serve` as a launcher sees it: an ETag from the content, ranges
// guarded by If-Range, and a kept partial download continued against it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "download/src/download_rules.h"
#include "download/src/partial_record.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "zu/build_config.h"
#include "zu/download.h"
#include "zu/hash.h"
#include "zu/http.h"

extern char** environ;

namespace zu::test {
namespace {

using namespace std::chrono_literals;

// Collects one response with its headers.
struct Answer final : ResponseReceiver {
  long status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  void on_header(std::string_view name, std::string_view value) override {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    headers[key] = value;
  }
  Status on_response(long s, std::optional<std::uint64_t>) override {
    status = s;
    return ok();
  }
  Status on_body(ByteView chunk) override {
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return ok();
  }
};

// The tool serving a folder on a free port, ended with the fixture.
class ServeRanges : public ::testing::Test {
 protected:
  // Writes a 3 MiB file (3 << 20 = 3,145,728 bytes) to site/raw/big.bin, starts the tool on port 0
  // and waits until its stdout names the address it chose, then builds a client for that address.
  void SetUp() override {
    content_ = [] {
      std::string s(3 << 20, '\0');
      // Each byte depends on its position, so a slice taken from the wrong offset does not match
      // the expected substring.
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
      return s;
    }();
    std::filesystem::create_directories(site_ / "raw");
    std::ofstream(site_ / "raw" / "big.bin", std::ios::binary) << content_;
    const std::string out = (dir_ / "serve.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout goes to serve.out, which the loop below polls for the address; stderr goes to
    // serve.err, which a test later reads for the request log.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "serve.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // "exec" makes the shell become the tool, so pid_ is the tool's own process and the SIGTERM in
    // TearDown reaches it directly.
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "exec " + zupatch_command() + " serve " + shell_quote(site_.string()) +
                                         " --port 0 --tls-dir " + shell_quote((dir_ / "tls").string())};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Captures the base URL up to and including the first slash after the host, so paths are
    // appended without a leading slash.
    const std::regex serving("serving .* at (https://[^/]+/)");
    // Polls up to 300 times, 20 ms apart (about 6 seconds), and stops as soon as base_ is set.
    for (int i = 0; i < 300 && base_.empty(); ++i) {
      std::this_thread::sleep_for(20ms);
      std::smatch m;
      const std::string text = read_file(out);
      if (std::regex_search(text, m, serving)) base_ = m[1];
    }
    // On timeout, whatever the tool printed is shown with the failure.
    ASSERT_FALSE(base_.empty()) << read_file(out);
    // The client is given tls/ca.pem under the folder passed as --tls-dir, so that certificate
    // authority is accepted for the connection.
    client_.emplace(std::move(build_http_client({.extra_ca_file = (dir_ / "tls" / "ca.pem").string()})).value());
  }
  // Only a spawned tool is signalled; waitpid reaps it so no zombie outlives the fixture.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  // A failed stream is recorded as a non-fatal failure, and the Answer filled so far is still
  // returned.
  Answer get(const std::vector<std::string>& headers = {}, const std::string& path = "raw/big.bin") {
    Answer a;
    const auto status = client_->stream(base_ + path, a, {"request", "body"}, headers);
    EXPECT_TRUE(status.ok()) << status.error().render();
    return a;
  }

  TempDir dir_;
  // site_ depends on dir_, so dir_ must stay declared first, since members are initialized in
  // declaration order.
  std::filesystem::path site_ = dir_ / "site";
  std::string content_;
  pid_t pid_ = 0;
  std::string base_;
  // Optional because the client can only be built once the address is known in SetUp.
  std::optional<HttpClient> client_;
};

TEST_F(ServeRanges, SendsTheContentsDigestAsETagAndHonoursRangeOnlyForThatETag) {
  Answer whole = get();
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, content_);
  // The expected ETag is the hex BLAKE3 digest of the content, in double quotes.
  const std::string etag =
      "\"" + to_hex(blake3(ByteView(reinterpret_cast<const std::uint8_t*>(content_.data()), content_.size()))) + "\"";
  EXPECT_EQ(whole.headers["etag"], etag);

  const std::size_t from = 1000001;
  const std::string size = std::to_string(content_.size());
  const struct {
    std::string name;
    std::vector<std::string> headers;
    long status;
    std::string body;
    std::string content_range;
  } cases[] = {
      {"the rest, same ETag",
       {"Range: bytes=1000001-", "If-Range: " + etag},
       206,
       content_.substr(from),
       "bytes 1000001-" + std::to_string(content_.size() - 1) + "/" + size},
      {"a middle part, no If-Range", {"Range: bytes=10-19"}, 206, content_.substr(10, 10), "bytes 10-19/" + size},
      {"the last bytes",
       {"Range: bytes=-5"},
       206,
       content_.substr(content_.size() - 5),
       "bytes " + std::to_string(content_.size() - 5) + "-" + std::to_string(content_.size() - 1) + "/" + size},
      {"another ETag: the whole file", {"Range: bytes=1000001-", "If-Range: \"other\""}, 200, content_, ""},
      {"a date this server never sent",
       {"Range: bytes=5-", "If-Range: Sun, 13 Dec 2026 10:00:00 GMT"},
       200,
       content_,
       ""},
      {"several ranges: the whole file", {"Range: bytes=0-1,5-9"}, 200, content_, ""},
      {"past the end", {"Range: bytes=" + size + "-"}, 416, "", "bytes */" + size},
  };
  for (const auto& c : cases) {
    Answer a = get(c.headers);
    EXPECT_EQ(a.status, c.status) << c.name;
    // EXPECT_TRUE is used so that a mismatch prints only the size rather than megabytes of body.
    EXPECT_TRUE(a.body == c.body) << c.name << ": " << a.body.size() << " bytes";
    // The map's operator[] yields an empty string for an absent header, so the 200 cases expect ""
    // to mean that no Content-Range was sent.
    EXPECT_EQ(a.headers["content-range"], c.content_range) << c.name;
  }
}

// Only what is not a file inside the folder is "not found"; a path that
// leads out of it is refused, whether a file or a folder lies at its end.
TEST_F(ServeRanges, AnswersNotFoundForWhatIsNoFileAndForbiddenForWhatLeadsOut) {
  // secret.txt sits in dir_, outside site_, and the two symlinks inside raw lead out to it and to
  // the tls folder.
  std::ofstream(dir_ / "secret.txt") << "outside";
  std::filesystem::create_symlink(dir_ / "secret.txt", site_ / "raw" / "out.txt");
  std::filesystem::create_directory_symlink(dir_ / "tls", site_ / "raw" / "out_dir");
  const struct {
    const char* path;
    long status;
    const char* body;
  } cases[] = {
      {"raw/missing.bin", 404, "not found\n"},
      {"raw", 404, "not found\n"},
      {"raw/out.txt", 403, "forbidden\n"},
      {"raw/out_dir", 403, "forbidden\n"},
  };
  for (const auto& c : cases) {
    Answer a = get({}, c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
  }
}

// A download cut off half-way (its kept bytes and record as a launcher
// leaves them) is continued against the tool with one ranged request.
TEST_F(ServeRanges, AKeptPartialIsContinuedWithTheRestOnly) {
  // The ETag comes from a full GET, so the record written below matches what the server sends.
  const std::string etag = get().headers["etag"];
  const auto dest = dir_ / "work" / "big.bin";
  std::filesystem::create_directories(dest.parent_path());
  // half is 1572864 bytes, the length of the kept prefix.
  const std::size_t half = content_.size() / 2;
  const std::string kept = "big.bin.0000000000000000.zupatcher_download_tmp";
  // The kept bytes go beside the destination, under the name the record gives.
  std::ofstream(dest.parent_path() / kept, std::ios::binary) << content_.substr(0, half);
  // The record holds the launcher version, the URL, the ETag and the kept file's name.
  std::ofstream(download_record_path(dest), std::ios::binary)
      << detail::format_partial_record({std::string(launcher_version()), base_ + "raw/big.bin", etag, kept});
  std::uint64_t first_figure = 0;
  bool first = true;
  const auto status = download_file_resumable(
      *client_, base_ + "raw/big.bin", dest,
      [&](std::uint64_t done, auto) {
        if (first) first_figure = done;
        first = false;
        return true;
      },
      content_.size());
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_EQ(read_file(dest), content_);
  EXPECT_EQ(first_figure, half);  // counted on from the kept bytes
  const std::string log = read_file(dir_ / "serve.err");
  // A 206 in the server's stderr log shows that the rest was fetched with a ranged request.
  EXPECT_NE(log.find("GET /raw/big.bin 206"), std::string::npos) << log;
}

}  // namespace
}  // namespace zu::test
