// zupatch upload against a real S3-protocol server (s3rver, started by the
// test with TLS), read back by zupatch update; and against a fake store that
// fails, which must never get the manifest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "s3_client.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "upload_plan.h"
#include "zu/http.h"
#include "zu/manifest.h"

namespace zupatch {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using zu::test::read_file;
using zu::test::ToolRun;
using zu::test::write_file;

// s3rver's built-in account.
constexpr const char* s3rver_key = "S3RVER";

// The client both stores get: loose files, a raw video and a launcher.
void write_client(const fs::path& dir, int version) {
  // Twelve loose files conf0 to conf11, each 400+i bytes of one letter. Only conf3 carries the
  // version, so a new release changes one loose file besides the video and the launcher.
  for (int i = 0; i < 12; ++i) {
    write_file(dir / "client/System" / ("conf" + std::to_string(i) + ".lub"),
               std::string(400 + i, static_cast<char>('a' + i)) + (i == 3 ? std::to_string(version) : ""));
  }
  // release.json names the video folder as raw, and the failing-store cases below expect PUTs
  // under raw/.
  write_file(dir / "client/video/intro.bik", std::string(3000, 'v') + std::to_string(version));
  write_file(dir / "dist/zupatcher.exe", "launcher " + std::to_string(version));
  // The version goes into client_version and the launcher version, and base_url stays the
  // placeholder BASE until set_base runs. bundle_size 1500 against twelve files of about 400 bytes
  // each (roughly 4900 bytes) is what makes the first test see several bundles.
  write_file(dir / "release.json", R"({"client_version": )" + std::to_string(version) + R"(, "published_at": "2026-0)" +
                                       std::to_string(version) +
                                       R"(-01T00:00:00Z", "base_url": "BASE", "default_grf": "a.grf",
      "raw": ["video"], "bundle_size": 1500,
      "launcher": {"version": "1.0.)" + std::to_string(version) +
                                       R"(", "file": "dist/zupatcher.exe"}})");
}

// Puts the base URL into the release description.
void set_base(const fs::path& dir, const std::string& base) {
  std::string text = read_file(dir / "release.json");
  // Replaces the four-character placeholder that write_client just wrote. It must run after every
  // write_client, because each publish rewrites release.json.
  text.replace(text.find("BASE"), 4, base);
  write_file(dir / "release.json", text);
}

// The objects named by "sent NAME (N bytes)" lines, in order.
std::vector<std::string> sent(const std::string& out) {
  std::vector<std::string> names;
  // Captures the name between "sent " and the space before the parenthesis. For example, "sent
  // raw/x (3001 bytes)" yields "raw/x".
  const std::regex line(R"(^sent (\S+) \()");
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) names.push_back(m[1]);
  }
  return names;
}

class UploadFixture : public ::testing::Test {
 protected:
  // The tool runs inside the temporary folder, so relative names such as site, k.key and tls
  // resolve there.
  ToolRun zupatch(const std::string& args) { return zu::test::run_zupatch(dir_.path(), zu::test::words(args)); }

  // Needs make_key first, since publish signs the site with k.key. Each call overwrites the
  // client, release.json and site in place.
  void publish(int version, const std::string& base) {
    write_client(dir_.path(), version);
    set_base(dir_.path(), base);
    const auto made = zupatch("publish client --release release.json --key k.key --out site");
    ASSERT_EQ(made.status, 0) << made.err;
  }

  void make_key() {
    const auto key = zupatch("keygen --out k.key");
    ASSERT_EQ(key.status, 0) << key.err;
    // keygen's standard output begins with the public key, and its first 64 characters are what
    // update later gets as --pubkey.
    pubkey_ = key.out.substr(0, 64);
  }

  zu::Manifest site_manifest() const {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    auto m = zu::read_manifest(read_file(dir_ / "site/manifest.json"));
    EXPECT_TRUE(m.ok());
    return std::move(m).value();
  }

  zu::test::TempDir dir_;
  // s3rver's account uses the same text as key id and secret, and FakeStore checks signatures
  // against that same secret, so both stores accept these credentials.
  zu::test::ScopedEnv key_id_{"AWS_ACCESS_KEY_ID", s3rver_key};
  zu::test::ScopedEnv secret_{"AWS_SECRET_ACCESS_KEY", s3rver_key};
  std::string pubkey_;
};

#ifndef _WIN32
// Walks PATH's colon-separated folders in order and skips empty entries. An empty result makes
// SetUp skip the test.
fs::path find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / program;
    if (!folder.empty() && fs::exists(candidate)) return candidate;
  }
  return {};
}
#endif

// Collects the headers of one answer.
class HeaderReceiver final : public zu::ResponseReceiver {
 public:
  zu::Status on_response(long status, std::optional<std::uint64_t>) override {
    // Only the status is kept; on_body drops every body byte.
    status_ = status;
    return zu::ok();
  }
  zu::Status on_body(zu::ByteView) override { return zu::ok(); }
  void on_header(std::string_view name, std::string_view value) override {
    // Names are lowercased so that the lookup of "cache-control" works whatever case the server
    // sends. A repeated header keeps its last value.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    headers_[lower] = value;
  }
  long status_ = 0;
  std::map<std::string, std::string> headers_;
};

class UploadToS3rver : public UploadFixture {
 protected:
  // Skips, rather than fails, where Node.js or s3rver is absent.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "s3rver runs on the build machine's Node.js, not in the Windows build";
#else
    node_ = find_on_path("node");
    if (node_.empty()) GTEST_SKIP() << "node is not on PATH: the S3 test server needs Node.js";
    if (!fs::exists(s3rver_js_)) GTEST_SKIP() << "s3rver is not installed: run scripts/bootstrap";
#endif
  }
  // Stops s3rver before the base fixture's folder, which holds its store and logs, is removed.
  void TearDown() override { server_.reset(); }

  void start_store() {
    // --prepare-tls writes the key, the certificate and the CA that s3rver and every --ca-file
    // below use. "-p 0" lets s3rver pick a free port, which is read back from its output.
    const auto tls = zupatch("serve . --tls-dir tls --prepare-tls");
    ASSERT_EQ(tls.status, 0) << tls.err;
    server_ = std::make_unique<zu::test::BackgroundProgram>(
        dir_.path(), node_,
        zu::test::words(s3rver_js_.string() + " -d store -a 127.0.0.1 -p 0 --key tls/server-key.pem --cert "
                                              "tls/server.pem --configure-bucket patch"),
        "s3rver.out", "s3rver.err");
    ASSERT_TRUE(server_->started());
    // Polls s3rver.out every 50 ms, up to 400 times (about 20 seconds), for the listening line and
    // takes the port from it.
    const std::regex address(R"(listening on 127\.0\.0\.1:(\d+))");
    for (int i = 0; i < 400; ++i) {
      std::smatch m;
      const std::string out = fs::exists(dir_ / "s3rver.out") ? read_file(dir_ / "s3rver.out") : std::string();
      if (std::regex_search(out, m, address)) {
        endpoint_ = "https://127.0.0.1:" + m[1].str();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "s3rver did not start: " << read_file(dir_ / "s3rver.err");
  }

  // Objects sit in bucket "patch" under prefix "cr", addressed path-style, so clients read them at
  // endpoint/patch/cr/.
  std::string base() const { return endpoint_ + "/patch/cr/"; }

  ToolRun upload(const std::string& extra = {}) {
    // extra is appended as it stands, so it must begin with a space, as " --prune 1" does.
    return zupatch("upload site s3://patch/cr --endpoint " + endpoint_ + " --ca-file tls/ca.pem" + extra);
  }

  ToolRun update() {
    // Keeps update's state inside the test folder. The ScopedEnv restores LOCALAPPDATA when update
    // returns.
    const zu::test::ScopedEnv state("LOCALAPPDATA", (dir_ / "state").string());
    return zupatch("update --game-dir game --manifest-url " + base() + "manifest.json --pubkey " + pubkey_ +
                   " --ca-file tls/ca.pem --server-id upload-test");
  }

  std::set<std::string> stored() {
    // Lists the prefix directly with the project's own S3 client, using the test CA and s3rver's
    // credentials.
    S3Location location{endpoint_, "patch", "cr", "us-east-1", (dir_ / "tls/ca.pem").string()};
    auto client = S3Client::make(location, {s3rver_key, s3rver_key});
    EXPECT_TRUE(client.ok());
    auto names = client.value().list("");
    EXPECT_TRUE(names.ok()) << names.error().message();
    // A set makes the comparison below ignore listing order.
    return {names.value().begin(), names.value().end()};
  }

  std::string cache_control_of(const std::string& name) {
    auto client = zu::build_http_client(zu::http_client_options((dir_ / "tls/ca.pem").string()));
    EXPECT_TRUE(client.ok());
    HeaderReceiver receiver;
    // The EXPECT on status 200 checks that the object is there. A missing header gives an empty
    // string through the map's operator[].
    EXPECT_TRUE(client.value().stream(base() + name, receiver, {"request", "body"}).ok());
    EXPECT_EQ(receiver.status_, 200) << name;
    return receiver.headers_["cache-control"];
  }

  void expect_game_holds_client() {
    // Every regular file of the source client must exist in game with the same bytes. Extra files
    // in game are not checked.
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "client")) {
      if (!e.is_regular_file()) continue;
      const auto relative = fs::relative(e.path(), dir_ / "client");
      ASSERT_TRUE(fs::exists(dir_ / "game" / relative)) << relative;
      EXPECT_EQ(read_file(dir_ / "game" / relative), read_file(e.path())) << relative;
    }
  }

  fs::path node_;
  fs::path s3rver_js_ = fs::path(ZU_S3RVER_DIR) / "node_modules/s3rver/bin/s3rver.js";
  std::unique_ptr<zu::test::BackgroundProgram> server_;
  std::string endpoint_;
};

TEST_F(UploadToS3rver, UploadInOrderUpdateFromTheStoreThenANewReleasePrunedAndUpdated) {
  make_key();
  start_store();
  ASSERT_FALSE(endpoint_.empty());
  publish(1, base());
  const zu::Manifest v1 = site_manifest();

  const auto first = upload();
  ASSERT_EQ(first.status, 0) << first.err;
  // The expected order is: content (bundles/ and raw/), then the launcher, then manifest.json,
  // then the manifest's history copy last.
  const auto order = sent(first.out);
  const auto launcher = std::find(order.begin(), order.end(), "launcher/zupatcher.exe");
  ASSERT_NE(launcher, order.end()) << first.out;
  // Every name before the launcher must be content.
  for (auto it = order.begin(); it != launcher; ++it) {
    EXPECT_TRUE(it->starts_with("bundles/") || it->starts_with("raw/")) << *it << " before the launcher";
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[order.size() - 2], "manifest.json") << first.out;
  EXPECT_EQ(order.back(), history_name(read_file(dir_ / "site/manifest.json")));
  // Nothing is sent beyond the names the manifest needs plus the two manifest objects.
  EXPECT_EQ(order.size(), needed_names(v1).size() + 2) << first.out;
  EXPECT_GT(std::count_if(order.begin(), order.end(), [](const auto& n) { return n.starts_with("bundles/"); }), 1)
      << "the size limit should give several bundles";

  // manifest.json and the launcher keep fixed names and are replaced by each release, so they must
  // not be cached. A bundle and the history copy are marked immutable for a year (31536000
  // seconds).
  EXPECT_EQ(cache_control_of("manifest.json"), "no-cache");
  EXPECT_EQ(cache_control_of("launcher/zupatcher.exe"), "no-cache");
  EXPECT_EQ(cache_control_of(*v1.files.front().bundle), "public, max-age=31536000, immutable");
  EXPECT_EQ(cache_control_of(order.back()), "public, max-age=31536000, immutable");

  // update fetches the manifest and content from s3rver over TLS and installs them into game.
  const auto installed = update();
  ASSERT_EQ(installed.status, 0) << installed.err << installed.out;
  expect_game_holds_client();

  // The same folder again: the content is in the store already.
  const auto again = upload();
  // On a second upload of the same site, only the launcher, manifest.json and manifests/ history
  // may go out again; content already in the store is skipped.
  ASSERT_EQ(again.status, 0) << again.err;
  for (const auto& name : sent(again.out)) {
    EXPECT_TRUE(name == "launcher/zupatcher.exe" || name == "manifest.json" || name.starts_with("manifests/"))
        << name << " was sent again";
  }

  // A second release: one loose file, the video and the launcher change.
  publish(2, base());
  const zu::Manifest v2 = site_manifest();
  // The equality check below shows the result of --prune 1: afterwards the store holds only what
  // v2 needs, plus manifest.json and v2's history copy.
  const auto second = upload(" --prune 1");
  ASSERT_EQ(second.status, 0) << second.err;
  const auto v1_names = needed_names(v1);
  // Only bundles that v1 did not already use may be sent; unchanged bundles are reused from the
  // store.
  for (const auto& name : sent(second.out)) {
    if (name.starts_with("bundles/")) {
      EXPECT_FALSE(v1_names.contains(name)) << name << " was already in the store";
    }
  }
  std::set<std::string> expected = needed_names(v2);
  expected.insert({"manifest.json", history_name(read_file(dir_ / "site/manifest.json"))});
  EXPECT_EQ(stored(), expected) << second.out;

  const auto updated = update();
  // Updates the game folder, which holds v1, to v2 from the pruned store.
  ASSERT_EQ(updated.status, 0) << updated.err << updated.out;
  expect_game_holds_client();
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 of the bytes, handed to to_hex for the form that requests carry in
  // x-amz-content-sha256.
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return zu::to_hex({digest, length});
}

std::string hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  // Returns the raw digest bytes, not hex, so the result can be chained as the key of the next
  // HMAC.
  return {reinterpret_cast<const char*>(out), length};
}

// Checks a request's Signature Version 4 as a store does: the payload hash
// against the body, then the signature over the canonical request with the
// secret. Empty when it holds, else why not. (Keys here need no encoding, so
// the decoded path is also the canonical one; no request has a query.)
std::string signature_problem(const httplib::Request& req, const std::string& secret) {
  // The payload hash header must match the body actually received. HEAD and GET have no body, so
  // they must carry the hash of no bytes.
  if (req.get_header_value("x-amz-content-sha256") != sha256_hex(req.body)) return "payload hash";
  // The groups are: 1 key id, 2 eight-digit date, 3 region, 4 the semicolon-separated signed
  // header names, 5 the 64-hex-digit signature. The key id is not compared with anything.
  const std::regex auth(R"(AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, ?)"
                        R"(SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64}))");
  std::smatch m;
  const std::string header = req.get_header_value("Authorization");
  if (!std::regex_match(header, m, auth)) return "authorization header " + header;
  // The canonical request is the method, the path, an empty query line, one "name:value" line per
  // signed header in the order the client listed them, a blank line, the signed header list, and
  // the payload hash.
  std::string canonical = req.method + "\n" + req.path + "\n\n";
  std::istringstream names(m[4].str());
  for (std::string name; std::getline(names, name, ';');) canonical += name + ":" + req.get_header_value(name) + "\n";
  canonical += "\n" + m[4].str() + "\n" + req.get_header_value("x-amz-content-sha256");
  const std::string scope = m[2].str() + "/" + m[3].str() + "/s3/aws4_request";
  const std::string to_sign =
      "AWS4-HMAC-SHA256\n" + req.get_header_value("x-amz-date") + "\n" + scope + "\n" + sha256_hex(canonical);
  // The signing key is chained HMACs: with date d and region r it is
  // HMAC(HMAC(HMAC(HMAC("AWS4"+secret, d), r), "s3"), "aws4_request").
  const std::string key = hmac(hmac(hmac(hmac("AWS4" + secret, m[2].str()), m[3].str()), "s3"), "aws4_request");
  const std::string signature = hmac(key, to_sign);
  // The computed signature is compared as hex with the one the client sent.
  if (zu::to_hex(zu::as_bytes(signature)) != m[5].str()) return "signature";
  return {};
}

// An S3-protocol store on plain loopback HTTP whose answers the test scripts.
// It checks every request's signature against s3rver's secret.
class FakeStore {
 public:
  // The status a request answers instead of success (0: success).
  using Fault = std::function<int(const std::string& method, const std::string& key)>;

  // With lie_about_size, each stored size is one more than the bytes received. A later HEAD or GET
  // then reports a length that differs from what was sent, which the upload must catch.
  explicit FakeStore(Fault fault, bool lie_about_size = false) : fault_(std::move(fault)), lie_(lie_about_size) {
    // The request is logged before any fault or signature check, so refused and failed requests
    // also count in the tests' tallies.
    server_.Put(R"(/patch/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string key = req.matches[1];
      const std::lock_guard lock(mutex_);
      requests_.push_back("PUT " + key);
      if (answer_fault("PUT", key, res, req)) return;
      // Only the length of an object is kept, never its bytes.
      sizes_[key] = req.body.size() + (lie_ ? 1 : 0);
    });
    // HEAD is answered from the GET handler, without the body.
    server_.Get(R"(/patch/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string key = req.matches[1];
      const std::lock_guard lock(mutex_);
      requests_.push_back(req.method + " " + key);
      if (answer_fault(req.method, key, res, req)) return;
      const auto it = sizes_.find(key);
      if (it == sizes_.end()) {
        res.status = 404;
        return;
      }
      // The body is `size` filler bytes, so the Content-Length that HEAD reports is the stored
      // size.
      res.set_content(std::string(it->second, 'x'), "application/octet-stream");
    });
    // Binds a free loopback port now, so endpoint() is known at once. The listen loop runs on
    // thread_ until the destructor stops and joins it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeStore() {
    server_.stop();
    thread_.join();
  }
  FakeStore(const FakeStore&) = delete;
  FakeStore& operator=(const FakeStore&) = delete;

  [[nodiscard]] std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] std::vector<std::string> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  bool answer_fault(const std::string& method, const std::string& key, httplib::Response& res,
                    const httplib::Request& req) {
    // The signature is checked before the scripted fault, so a wrong secret gets 403 even where
    // fault_ would answer success. The function returns true once the response is filled in.
    if (const auto problem = signature_problem(req, s3rver_key); !problem.empty()) {
      res.status = 403;
      res.set_content("<Error><Code>SignatureDoesNotMatch</Code><Message>" + problem + "</Message></Error>",
                      "application/xml");
      return true;
    }
    const int status = fault_(method, key);
    if (status == 0) return false;
    res.status = status;
    // Maps each status to an S3 error code: 403 gives AccessDenied, 503 gives SlowDown, anything
    // else InternalError. The tests look for these in the tool's messages, for example "HTTP 500
    // InternalError".
    const char* code = status == 403 ? "AccessDenied" : status == 503 ? "SlowDown" : "InternalError";
    res.set_content(std::string("<Error><Code>") + code + "</Code></Error>", "application/xml");
    return true;
  }

  Fault fault_;
  bool lie_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // mutex_ is mutable so that the const requests() can lock it. It guards sizes_ and requests_
  // against the server's concurrent handlers, since the tests upload with several jobs.
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> sizes_;
  std::vector<std::string> requests_;
};

class UploadToFailingStore : public UploadFixture {};

TEST_F(UploadToFailingStore, EveryFailureEndsTheUploadClearlyAndTheManifestNeverGoesUp) {
  make_key();
  publish(1, "https://cdn.example.org/cr/");
  struct Case {
    std::string what;
    FakeStore::Fault fault;
    bool lie_about_size;
    std::vector<std::string> messages;
    std::string object;  // its requests are counted
    int object_puts;     // how many PUTs it got
  };
  // on(method, prefix, status) fails only requests with that method whose key starts with
  // "cr/"+prefix. on("", "", 0) answers 0 everywhere, so it never fails anything.
  const auto on = [](std::string method, std::string prefix, int status) -> FakeStore::Fault {
    return [=](const std::string& m, const std::string& key) {
      return m == method && key.starts_with("cr/" + prefix) ? status : 0;
    };
  };
  // The statuses 500 and 503 are retried up to three attempts, while 403 is asked once. When HEAD
  // fails, no bundle is ever PUT, so object_puts is 0.
  const Case cases[] = {
      {"a bundle's upload fails",
       on("PUT", "bundles/", 500),
       false,
       {"error: upload bundles/", "HTTP 500 InternalError", "after 3 attempts"},
       "bundles/",
       3},
      {"a refusal is not asked again",
       on("PUT", "raw/", 403),
       false,
       {"error: upload raw/", "PUT http://127.0.0.1:", "HTTP 403 AccessDenied"},
       "raw/",
       1},
      {"the store's HEAD fails",
       on("HEAD", "bundles/", 503),
       false,
       {"HEAD http://", "HTTP 503", "after 3 attempts"},
       "bundles/",
       0},
      {"the launcher's upload fails",
       on("PUT", "launcher/", 500),
       false,
       {"error: upload launcher/zupatcher.exe"},
       "launcher/",
       3},
      {"the store keeps other bytes than were sent",
       on("", "", 0),
       true,
       {"error: upload ", "the store holds", "after 3 attempts"},
       "",
       0},
  };
  for (const auto& c : cases) {
    FakeStore store(c.fault, c.lie_about_size);
    // With two jobs, other objects can go up while one object fails.
    const auto r = zupatch("upload site s3://patch/cr --endpoint " + store.endpoint() + " --jobs 2");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    for (const auto& m : c.messages) EXPECT_THAT(r.err, HasSubstr(m)) << c.what;
    // s3rver_key is both key id and secret, so this checks that neither is printed.
    EXPECT_THAT(r.err, Not(HasSubstr(s3rver_key))) << c.what << ": the secret was printed";
    int puts = 0;
    for (const auto& request : store.requests()) {
      // In every failing case, no request of any method may touch a manifest name.
      EXPECT_THAT(request, Not(HasSubstr("manifest"))) << c.what;
      if (!c.object.empty() && request.starts_with("PUT cr/" + c.object)) ++puts;
    }
    // A refusal must be sent exactly once. Retried cases use ">=", since a prefix such as
    // "bundles/" matches several objects.
    if (c.object_puts == 1) {
      EXPECT_EQ(puts, 1) << c.what;
    } else {
      EXPECT_GE(puts, c.object_puts) << c.what;
    }
  }

  // No store at all.
  const auto nobody =
      zupatch("upload site s3://patch/cr --endpoint http://127.0.0.1:" + std::to_string(zu::test::closed_port()) +
              " --attempts 1");
  EXPECT_EQ(nobody.status, 1);
  EXPECT_THAT(nobody.err, StartsWith("error: upload "));
}

TEST_F(UploadToFailingStore, EveryRequestIsSignedAndAWrongSecretIsRefusedWithoutTheManifest) {
  make_key();
  publish(1, "https://cdn.example.org/cr/");
  {
    // A store that never fails. The check below is that no bundle PUT comes after the manifest
    // PUT, even with three parallel jobs.
    FakeStore store([](const std::string&, const std::string&) { return 0; });
    const auto r = zupatch("upload site s3://patch/cr --endpoint " + store.endpoint() + " --jobs 3");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto requests = store.requests();
    const auto manifest = std::find(requests.begin(), requests.end(), "PUT cr/manifest.json");
    ASSERT_NE(manifest, requests.end());
    EXPECT_EQ(std::count_if(manifest, requests.end(), [](const auto& q) { return q.starts_with("PUT cr/bundles/"); }),
              0)
        << "content went up after the manifest";
  }
  // A wrong secret fails the signature check with 403 on the first request. The secret must not
  // appear in the error, and no manifest request may reach the store.
  const zu::test::ScopedEnv wrong("AWS_SECRET_ACCESS_KEY", "not-the-secret");
  FakeStore store([](const std::string&, const std::string&) { return 0; });
  const auto r = zupatch("upload site s3://patch/cr --endpoint " + store.endpoint());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("HTTP 403"));
  EXPECT_THAT(r.err, Not(HasSubstr("not-the-secret")));
  for (const auto& request : store.requests()) EXPECT_THAT(request, Not(HasSubstr("manifest")));
}

TEST_F(UploadToFailingStore, OptionsAreCheckedBeforeAnyRequest) {
  make_key();
  publish(1, "https://cdn.example.org/cr/");
  // Deletes one raw object from the site, which the third case reports as missing.
  fs::remove(dir_ / "site/raw" / fs::directory_iterator(dir_ / "site/raw")->path().filename());
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"upload site s3://patch/cr --endpoint http://s3.example.org", "https"},
      {"upload site https://patch/cr --endpoint https://s3.example.org", "s3://bucket/prefix"},
      {"upload site s3://patch/cr --endpoint https://127.0.0.1:1", "is missing"},
      {"upload nowhere s3://patch/cr --endpoint https://127.0.0.1:1", "read nowhere/manifest.json"},
  };
  for (const auto& c : cases) {
    const auto r = zupatch(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_THAT(r.err, StartsWith("error: ")) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args << ": " << r.err;
  }
  // nullopt unsets the variable. publish rebuilds the site, restoring the removed raw object, so
  // only the missing secret can fail.
  const zu::test::ScopedEnv no_secret("AWS_SECRET_ACCESS_KEY", std::nullopt);
  publish(1, "https://cdn.example.org/cr/");
  const auto r = zupatch("upload site s3://patch/cr --endpoint https://127.0.0.1:1");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("AWS_SECRET_ACCESS_KEY is not set"));
}

}  // namespace
}  // namespace zupatch
