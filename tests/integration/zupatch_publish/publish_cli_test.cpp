// zupatch keygen, pubkey, publish and serve run as processes, with the
// tool's own update and check against the served folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "support/file_access.h"
#include "support/file_links.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "zu/manifest.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zu::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// 64 lowercase hex digits and a line feed (a key file, a public key). Not a
// matcher's regular expression: Windows' GoogleTest reads only simple ones.
bool is_hex_line(const std::string& text) {
  // True only for 65 characters whose first non-lowercase-hex character is at index 64 and is a
  // line feed; an uppercase digit or a missing line feed moves or removes that index and fails.
  return text.size() == 65 && text.find_first_not_of("0123456789abcdef") == 64 && text.back() == '\n';
}

// Each test gets its own folder, an optional background server, and the base URL and public key
// that the client commands pass on.
class PublishCli : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(tool_)) << tool_; }

  // Destroys the server object at the end of every test, before the fixture's members go.
  void TearDown() override { server_.reset(); }

  // Runs a full command line through a shell in the test folder, for commands that need quoting,
  // such as the curl calls.
  ToolRun run(const std::string& command_line) { return run_in_shell(dir_.path(), command_line); }

  // The tool with these arguments (split on spaces), no shell between.
  ToolRun zupatch(const std::string& args) { return run_zupatch(dir_.path(), words(args)); }
  // check and update keep their state under the test's folder.
  ToolRun client(const std::string& command) {
    // Both variables are set only for the length of this call, pointing the client's state and
    // work folders into the test folder instead of the user's own.
    const ScopedEnv state("LOCALAPPDATA", (dir_ / "state").string());
    const ScopedEnv work("XDG_CACHE_HOME", (dir_ / "work").string());
    return zupatch(command + " " + client_args());
  }

  // Starts `zupatch serve` on a free port with a kept TLS folder and waits
  // for its address.
  void start_server() {
    // Port 0 lets the system pick a free port; the chosen address is read back from serve.out,
    // while serve.log keeps the request log that bundle_requests parses.
    server_ = std::make_unique<BackgroundProgram>(dir_.path(), tool_, words("serve site --port 0 --tls-dir tls"),
                                                  "serve.out", "serve.log");
    ASSERT_TRUE(server_->started());
    const std::regex address(R"(https://127\.0\.0\.1:(\d+)/)");
    // Polls up to 200 times, 50 ms apart, about 10 seconds in all.
    for (int i = 0; i < 200; ++i) {
      std::smatch m;
      // The child opens its output file a moment after it starts.
      const std::string out = fs::exists(dir_ / "serve.out") ? read_file(dir_ / "serve.out") : std::string();
      if (std::regex_search(out, m, address)) {
        // Windows' TLS matches the certificate by DNS name only; it names
        // localhost too.
#ifdef _WIN32
        base_ = "https://localhost:" + m[1].str() + "/";
#else
        // The whole matched URL, trailing slash included, so paths can be appended directly.
        base_ = m[0];
#endif
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached only when no address appeared in time; the server's log goes into the failure
    // message.
    FAIL() << "serve did not start: " << read_file(dir_ / "serve.log");
  }

  // Thirty files in each of three folders, with sizes 200+i and 300+i so each differs; t5.bmp, for
  // example, holds 205 'a' characters, which a later check reads back from a.grf.
  void write_client() {
    for (int i = 0; i < 30; ++i) {
      write_file(dir_ / "client/System" / ("conf" + std::to_string(i) + ".lub"), "conf " + std::to_string(i));
      write_file(dir_ / "client/grf/a/tex" / ("t" + std::to_string(i) + ".bmp"), std::string(200 + i, 'a'));
      write_file(dir_ / "client/grf/b/map" / ("m" + std::to_string(i) + ".rsw"), std::string(300 + i, 'b'));
    }
    write_file(dir_ / "client/grf/a/tex/empty.bmp", "");  // an archive cannot hold it
    write_file(dir_ / "client/video/intro.bik", std::string(5000, 'v'));
    write_file(dir_ / "client/game.exe", "#!/bin/sh\n");
    // savedata is excluded by the release, so it must never reach a game folder.
    write_file(dir_ / "client/savedata/local.dat", "mine");
  }

  // `extra`: further members, each followed by a comma.
  void write_release(const std::string& base_url, int version, const std::string& extra = "") {
    // grf/a is packed into a.grf under the prefix "data" (client/grf/a/tex/t5.bmp becomes
    // data/tex/t5.bmp), grf/b into b.grf with no prefix, video is shipped raw, and bundle_size
    // caps bundles at 2048; `extra` is spliced in right after the opening brace, hence its
    // trailing comma.
    write_file(dir_ / "release.json", R"({)" + extra + R"("client_version": )" + std::to_string(version) +
                                          R"(, "base_url": ")" + base_url + R"(", "default_grf": "a.grf",
      "news": [{"title": "Hola"}],
      "grf": [{"from": "grf/a", "archive": "a.grf", "prefix": "data"}, {"from": "grf/b", "archive": "b.grf"}],
      "groups": [{"name": "maps", "match": ["grf/b"]}],
      "raw": ["video"], "exclude": ["savedata"], "bundle_size": 2048})");
  }

  std::string client_args() const {
    // Shared by check and update: the served manifest, the key from keygen, the CA that serve
    // wrote into tls, and a fixed server id.
    return "--game-dir game --manifest-url " + base_ + "manifest.json --pubkey " + pubkey_ +
           " --ca-file tls/ca.pem --server-id publish-test";
  }

  // The bundle names requested from the server so far.
  std::multiset<std::string> bundle_requests() const {
    std::multiset<std::string> names;
    const std::string log = read_file(dir_ / "serve.log");
    // Only successful GET requests under bundles/ count; a multiset keeps repeats, so a bundle
    // fetched twice appears twice.
    const std::regex line(R"(GET /(bundles/[^ ]+) 200)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1]);
    }
    return names;
  }

  std::set<std::string> published_bundles() const {
    std::set<std::string> names;
    // Names carry the "bundles/" prefix so they compare with the names taken from the server log.
    for (const auto& e : fs::directory_iterator(dir_ / "site/bundles"))
      names.insert("bundles/" + e.path().filename().string());
    return names;
  }

  TempDir dir_;
  fs::path tool_ = ZU_ZUPATCH_BIN;
  std::unique_ptr<BackgroundProgram> server_;
  std::string base_;
  std::string pubkey_;
};

TEST_F(PublishCli, KeygenWritesAnOwnerOnlyKeyOnceAndPubkeyRefusesAReadableOne) {
  const auto made = zupatch("keygen --out k.key");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string key_text = read_file(dir_ / "k.key");
  EXPECT_TRUE(is_hex_line(key_text)) << key_text;
  // The key's 64 digits must not appear in what keygen prints.
  EXPECT_EQ(made.out.find(key_text.substr(0, 64)), std::string::npos) << "the private key was printed";
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "k.key").c_str(), &st), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  // keygen prints the public key as one hex line, the same line pubkey derives from the key file.
  EXPECT_TRUE(is_hex_line(made.out)) << made.out;
  EXPECT_EQ(zupatch("pubkey --key k.key").out, made.out);

  // A second keygen to an existing path fails and leaves the file as it was.
  const auto again = zupatch("keygen --out k.key");
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, StartsWith("error: "));
  EXPECT_EQ(read_file(dir_ / "k.key"), key_text) << "an existing key file was overwritten";

  // Once others may read the key, pubkey refuses it.
  let_others_read(dir_ / "k.key");
  const auto readable = zupatch("pubkey --key k.key");
  EXPECT_EQ(readable.status, 1);
  EXPECT_THAT(readable.err, HasSubstr("readable by group or others"));
}

TEST_F(PublishCli, EveryNewCommandReportsItsMainErrorAndExitsWithOne) {
  // bad.json lacks required release fields, while k.key is a valid owner-only key, so publish
  // fails on the release and not on the key.
  write_file(dir_ / "bad.json", R"({"client_version": 1})");
  write_file(dir_ / "k.key", std::string(64, 'a') + "\n");
  restrict_to_owner(dir_ / "k.key");
  fs::create_directories(dir_ / "client");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"keygen --out no/such/dir/k.key", "write key file"},
      {"pubkey --key missing.key", "read key file"},
      {"publish client --release bad.json --key k.key --out site", "missing"},
      {"publish client --release missing.json --key k.key --out site", "read"},
      {"serve no-such-dir --port 0", "serve no-such-dir"},
      {"serve client --cert only.pem --port 0", "--cert and --cert-key go together"},
  };
  // Each case checks the "error: " prefix, a part of the command's main message and exit status 1.
  for (const auto& c : cases) {
    const auto r = zupatch(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_THAT(r.err, StartsWith("error: ")) << c.args;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args;
  }
}

TEST_F(PublishCli, PublishServeUpdateThenARepublishDeliversOnlyWhatChanged) {
  write_client();
  const auto key = zupatch("keygen --out k.key");
  ASSERT_EQ(key.status, 0) << key.err;
  // keygen's output is the public key; the first 64 characters leave out the line feed.
  pubkey_ = key.out.substr(0, 64);
  fs::create_directories(dir_ / "site");
  // The server starts before publishing because the release needs its base URL.
  start_server();
  ASSERT_FALSE(base_.empty());

  write_release(base_, 1);
  const auto first = zupatch("publish client --release release.json --key k.key --out site");
  ASSERT_EQ(first.status, 0) << first.err;
  // The empty texture cannot go into an archive, and publish names the first such file by its
  // archive path.
  EXPECT_THAT(first.out, HasSubstr("1 empty file(s) bound for a GRF archive, the first data/tex/empty.bmp"));
  EXPECT_EQ(zupatch("manifest verify site/manifest.json --pubkey " + pubkey_).out, "ok\n");
  EXPECT_TRUE(fs::exists(dir_ / "site/bundles")) << first.out;
  const std::set<std::string> v1 = published_bundles();
  // The 2048-byte cap must split the client into more than two bundles.
  EXPECT_GT(v1.size(), 2u) << "the size limit should split the client into several bundles";

  // One thread makes the same bundles, byte for byte (they are named by content).
  const auto one = zupatch("publish client --release release.json --key k.key --out one --jobs 1");
  ASSERT_EQ(one.status, 0) << one.err;
  std::set<std::string> one_bundles;
  for (const auto& e : fs::directory_iterator(dir_ / "one/bundles"))
    one_bundles.insert("bundles/" + e.path().filename().string());
  EXPECT_EQ(one_bundles, v1);

  // What the release costs: everything for a fresh install, the bundles and
  // raw files as published.
  std::uintmax_t site_bytes = 0;
  // Every file under site but the manifest, namely the bundles and the raw intro.bik, is what a
  // fresh install downloads.
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "site")) {
    if (e.is_regular_file() && e.path().filename() != "manifest.json") site_bytes += e.file_size();
  }
  EXPECT_THAT(first.out, HasSubstr("a fresh install downloads " + std::to_string(site_bytes) + " bytes (" +
                                   std::to_string(v1.size()) + " bundles, 1 raw files)\n"));
  EXPECT_THAT(first.out, HasSubstr("no previous publication in the output folder\n"));

  // The same input gives the same files, and costs a player of the previous
  // publication nothing.
  const auto same = zupatch("publish client --release release.json --key k.key --out site");
  EXPECT_THAT(same.out, HasSubstr("(0 new or changed)"));
  EXPECT_THAT(same.out, HasSubstr("a player on client 1 downloads 0 bytes (0 bundles, 0 raw files)\n"));

  const auto update = client("update");
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(read_file(dir_ / "game/System/conf3.lub"), "conf 3");
  EXPECT_EQ(read_file(dir_ / "game/video/intro.bik"), std::string(5000, 'v'));
  EXPECT_TRUE(fs::exists(dir_ / "game/a.grf"));
  EXPECT_TRUE(fs::exists(dir_ / "game/b.grf"));
  EXPECT_FALSE(fs::exists(dir_ / "game/savedata")) << "an excluded file was published";
  const auto clean = client("check");
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "pending 0 files (0 bytes)\n");
  // grf extract prints the entry's bytes; t5.bmp was 205 'a' characters and is reached through the
  // prefix "data".
  EXPECT_EQ(zupatch("grf extract game/a.grf data/tex/t5.bmp").out, std::string(205, 'a'));

  // One map changes and one loose file is added: only their bundles change.
  write_file(dir_ / "client/grf/b/map/m7.rsw", "changed map");
  write_file(dir_ / "client/System/zz_new.lub", "new");
  write_release(base_, 2);
  const auto second = zupatch("publish client --release release.json --key k.key --out site");
  ASSERT_EQ(second.status, 0) << second.err;
  std::set<std::string> v2;
  // Bundles are named by content, so an unchanged bundle keeps its name and only new names count
  // as changed.
  for (const auto& name : published_bundles()) {
    if (!v1.count(name)) v2.insert(name);
  }
  EXPECT_GE(v2.size(), 1u);
  // The changed map sits in b.grf and the new file is loose, so at most two bundles may change.
  EXPECT_LE(v2.size(), 2u) << "more bundles changed than the two edits touch";
  std::uintmax_t v2_bytes = 0;
  for (const auto& name : v2) v2_bytes += fs::file_size(dir_ / "site" / name);
  EXPECT_THAT(second.out, HasSubstr("a player on client 1 downloads " + std::to_string(v2_bytes) + " bytes (" +
                                    std::to_string(v2.size()) + " bundles, 0 raw files)\n"));

  // Snapshot of the requests so far; erasing one copy of each from the later list leaves exactly
  // this update's requests.
  const auto before = bundle_requests();
  const auto patch = client("update");
  ASSERT_EQ(patch.status, 0) << patch.err;
  auto after = bundle_requests();
  // find then erase by iterator removes a single copy, so a bundle fetched both times still counts
  // once for this update.
  for (const auto& name : before) after.erase(after.find(name));
  // The set comparison checks which bundles were fetched; the size check then catches any fetched
  // twice.
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), v2) << "the update fetched unchanged bundles";
  EXPECT_EQ(after.size(), v2.size());
  // b.grf has no prefix, so the map is at map/m7.rsw.
  EXPECT_EQ(zupatch("grf extract game/b.grf map/m7.rsw").out, "changed map");
  EXPECT_EQ(read_file(dir_ / "game/System/zz_new.lub"), "new");
  EXPECT_EQ(client("check").out, "pending 0 files (0 bytes)\n");
}

// Incremental publications: unchanged files stay where a player already has
// them, and what a release costs follows what changed.
class IncrementalPublish : public PublishCli {
 protected:
  // Release members spliced in by write_release; the fixed published_at lets repeated publications
  // be compared byte for byte.
  static constexpr const char* incremental = R"("incremental": true, "published_at": "2026-05-01T00:00:00Z", )";

  // Every incremental test starts with the client written and a fresh owner-only key.
  void SetUp() override {
    PublishCli::SetUp();
    write_client();
    const auto key = zupatch("keygen --out k.key");
    ASSERT_EQ(key.status, 0) << key.err;
    pubkey_ = key.out.substr(0, 64);
  }

  // The base URL is fixed and is never contacted by these publication-only runs; `more` appends
  // flags such as --dry-run or --jobs 1.
  ToolRun publish(const std::string& out, int version, const std::string& extra = incremental,
                  const std::string& more = "") {
    write_release("https://patch.example.org/", version, extra);
    return zupatch("publish client --release release.json --key k.key --out " + out + more);
  }

  // Every file of a folder with its bytes, by relative path.
  std::map<std::string, std::string> folder(const std::string& name) const {
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map, so a dry run that wrote nothing compares cleanly.
    if (!fs::exists(dir_ / name)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / name)) {
      // Keys are paths relative to the folder with forward slashes, the same on every system.
      if (e.is_regular_file()) files[e.path().lexically_relative(dir_ / name).generic_string()] = read_file(e.path());
    }
    return files;
  }

  // The bundles the folder's manifest routes files through.
  std::set<std::string> routed_bundles(const std::string& name) const {
    // A manifest that cannot be read fails the test and gives no names.
    auto m = zu::read_manifest(read_file(dir_ / name / "manifest.json"));
    EXPECT_TRUE(m.ok());
    std::set<std::string> names;
    if (!m.ok()) return names;
    for (const auto& f : m->files) {
      // Files with no bundle, such as raw files, are skipped.
      if (f.bundle) names.insert(*f.bundle);
    }
    return names;
  }

  // A few files change, one is added: two maps and a texture.
  void change_a_few_files() {
    write_file(dir_ / "client/grf/b/map/m7.rsw", "changed map");
    write_file(dir_ / "client/grf/b/map/m21.rsw", "another changed map");
    write_file(dir_ / "client/grf/a/tex/t3.bmp", "changed texture");
    write_file(dir_ / "client/System/zz_new.lub", "new");
  }

  static std::uint64_t number_after(const std::string& text, const std::string& prefix) {
    const auto at = text.find(prefix);
    EXPECT_NE(at, std::string::npos) << prefix << " in " << text;
    // Parses the decimal number right after the prefix; stoull stops at the first non-digit, so
    // "downloads 1234 bytes" gives 1234; a missing prefix fails the test and gives 0.
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + prefix.size()));
  }
};

TEST_F(IncrementalPublish, ASecondReleaseKeepsUnchangedBundlesAndPlayersFetchOnlyWhatChanged) {
  ASSERT_EQ(publish("site", 1).status, 0);
  const auto v1 = folder("site");
  const auto v1_routes = routed_bundles("site");
  // plain starts from the same first publication and is republished without incremental mode, as a
  // baseline.
  fs::copy(dir_ / "site", dir_ / "plain", fs::copy_options::recursive);

  change_a_few_files();
  const auto second = publish("site", 2);
  ASSERT_EQ(second.status, 0) << second.err;
  const auto plain = publish("plain", 2, R"("published_at": "2026-05-01T00:00:00Z", )");
  ASSERT_EQ(plain.status, 0) << plain.err;

  // Nothing of the first publication was rewritten, and most of its bundles
  // still serve the second.
  const auto v2 = folder("site");
  for (const auto& [name, bytes] : v1) {
    if (name != "manifest.json") {
      // Every file of the first publication but the manifest must still be there with the same
      // bytes; at() throws if one was removed, which fails the test.
      EXPECT_EQ(v2.at(name), bytes) << name;
    }
  }
  const auto v2_routes = routed_bundles("site");
  std::set<std::string> fresh;
  for (const auto& name : v2_routes) {
    if (!v1_routes.count(name)) fresh.insert(name);
  }
  // Kept bundles are those routed by both manifests; four changed files can drop at most four old
  // bundles.
  EXPECT_GE(v2_routes.size() - fresh.size(), v1_routes.size() - 4) << "more than the changed files' bundles left";
  EXPECT_LE(fresh.size(), 4u) << "the four changed files were packed with unchanged ones";

  // A player on the first release fetches the new bundles only: fewer bytes
  // than whole old bundles around the changes.
  std::uint64_t fresh_bytes = 0;
  for (const auto& name : fresh) fresh_bytes += v2.at(name).size();
  const std::string player = "a player on client 1 downloads ";
  // A player on version 1 downloads exactly the new bundles' bytes.
  EXPECT_EQ(number_after(second.out, player), fresh_bytes) << second.out;
  EXPECT_LT(number_after(second.out, player), number_after(plain.out, player)) << plain.out;
  // Kept bundles still hold the replaced maps and texture, so some of what a fresh install fetches
  // is dead.
  EXPECT_GT(number_after(second.out, "dead share of the bundles a fresh install fetches: "), 0u)
      << "kept bundles hold the old maps: " << second.out;
  // Without incremental mode everything is repacked, so nothing fetched is dead.
  EXPECT_THAT(plain.out, HasSubstr("dead share of the bundles a fresh install fetches: 0.0% (0 of "));
}

TEST_F(IncrementalPublish, AnUpdateFromTheFirstReleaseAndAFreshInstallBothEndAtTheSecond) {
  fs::create_directories(dir_ / "site");
  start_server();
  ASSERT_FALSE(base_.empty());
  write_release(base_, 1, incremental);
  ASSERT_EQ(zupatch("publish client --release release.json --key k.key --out site").status, 0);
  ASSERT_EQ(client("update").status, 0);

  change_a_few_files();
  write_release(base_, 2, incremental);
  const auto second = zupatch("publish client --release release.json --key k.key --out site");
  ASSERT_EQ(second.status, 0) << second.err;
  // The later checks only matter when some kept bundle holds a stale entry.
  ASSERT_THAT(second.out, ::testing::Not(HasSubstr("fetches: 0.0%")))
      << "no kept bundle holds a stale entry: " << second.out;

  // The kept bundles still hold the old maps and texture: the launcher must
  // skip them, in an update and in a fresh install alike.
  const auto update = client("update");
  ASSERT_EQ(update.status, 0) << update.err;
  // Moving the updated game aside makes the next update a fresh install into an empty game folder.
  fs::rename(dir_ / "game", dir_ / "updated");
  const auto install = client("update");
  ASSERT_EQ(install.status, 0) << install.err;
  for (const std::string game : {"updated", "game"}) {
    const std::string g = game + "/";
    EXPECT_EQ(zupatch("grf extract " + g + "b.grf map/m7.rsw").out, "changed map") << game;
    EXPECT_EQ(zupatch("grf extract " + g + "b.grf map/m21.rsw").out, "another changed map") << game;
    // m8 was not changed and keeps its 308 'b' characters from write_client, served from kept
    // bundles.
    EXPECT_EQ(zupatch("grf extract " + g + "b.grf map/m8.rsw").out, std::string(308, 'b')) << game;
    EXPECT_EQ(zupatch("grf extract " + g + "a.grf data/tex/t3.bmp").out, "changed texture") << game;
    EXPECT_EQ(read_file(dir_ / game / "System/zz_new.lub"), "new") << game;
    EXPECT_EQ(read_file(dir_ / game / "System/conf3.lub"), "conf 3") << game;
  }
  // check runs first on the fresh install, then again below on the updated game moved back into
  // place.
  EXPECT_EQ(client("check").out, "pending 0 files (0 bytes)\n");
  fs::remove_all(dir_ / "game");
  fs::rename(dir_ / "updated", dir_ / "game");
  EXPECT_EQ(client("check").out, "pending 0 files (0 bytes)\n");
}

TEST_F(IncrementalPublish, ABundleWhoseLiveShareFallsBelowTheThresholdIsRepacked) {
  ASSERT_EQ(publish("site", 1).status, 0);
  fs::copy(dir_ / "site", dir_ / "never", fs::copy_options::recursive);
  fs::copy(dir_ / "site", dir_ / "always", fs::copy_options::recursive);
  change_a_few_files();
  struct Case {
    std::string out;
    int percent;
    bool dead;
  };
  // Threshold 0 never repacks, 100 repacks every bundle that lost an entry and leaves no dead
  // share, and 50 lies between.
  const Case cases[] = {{"never", 0, true}, {"site", 50, true}, {"always", 100, false}};
  std::vector<std::uint64_t> player_bytes;
  for (const auto& c : cases) {
    const auto r =
        publish(c.out, 2, std::string(incremental) + R"("repack_below_percent": )" + std::to_string(c.percent) + ", ");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = "dead share of the bundles a fresh install fetches: ";
    const auto at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    // True when the four characters after the line are not "0.0%", that is when some fetched share
    // is dead.
    EXPECT_EQ(r.out.compare(at + line.size(), 4, "0.0%") != 0, c.dead) << c.percent << ": " << r.out;
    player_bytes.push_back(number_after(r.out, "a player on client 1 downloads "));
  }
  // Repacking everything that lost an entry costs a player more than
  // keeping it.
  EXPECT_LE(player_bytes[0], player_bytes[1]);
  EXPECT_LE(player_bytes[1], player_bytes[2]);
  // 101 lies outside the accepted range and is refused with status 1.
  EXPECT_EQ(publish("x", 2, R"("repack_below_percent": 101, )").status, 1);
}

TEST_F(IncrementalPublish, RepeatingAPublicationGivesTheSameManifestAndBundles) {
  ASSERT_EQ(publish("site", 1).status, 0);
  fs::copy(dir_ / "site", dir_ / "twin", fs::copy_options::recursive);
  change_a_few_files();
  ASSERT_EQ(publish("site", 2).status, 0);
  // The same release published single-threaded must give byte-identical files.
  ASSERT_EQ(publish("twin", 2, incremental, " --jobs 1").status, 0);
  const auto v2 = folder("site");
  EXPECT_EQ(folder("twin"), v2) << "two publications of the same release differ";

  // Republishing the same release costs a player already on version 2 nothing and changes no file.
  const auto again = publish("site", 2);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("(0 new or changed)"));
  EXPECT_THAT(again.out, HasSubstr("a player on client 2 downloads 0 bytes (0 bundles, 0 raw files)\n"));
  EXPECT_EQ(folder("site"), v2);
}

TEST_F(IncrementalPublish, APreviousManifestThatDoesNotVerifyIsIgnored) {
  ASSERT_EQ(zupatch("keygen --out other.key").status, 0);
  ASSERT_EQ(publish("site", 1).status, 0);
  fs::copy(dir_ / "site", dir_ / "tampered", fs::copy_options::recursive);
  std::string text = read_file(dir_ / "tampered/manifest.json");
  // "\"client_version\": 1" is exactly 19 characters; the new number leaves the signature no
  // longer matching.
  text.replace(text.find("\"client_version\": 1"), 19, "\"client_version\": 7");
  write_file(dir_ / "tampered/manifest.json", text);
  fs::copy(dir_ / "site", dir_ / "unreadable", fs::copy_options::recursive);
  write_file(dir_ / "unreadable/manifest.json", "{not json");
  change_a_few_files();
  write_release("https://patch.example.org/", 2, incremental);
  struct Case {
    std::string args;
  };
  // The previous manifest fails three ways: signed with a key other than this run's, altered, or
  // not JSON.
  const Case cases[] = {
      {"--key other.key --out site"}, {"--key k.key --out tampered"}, {"--key k.key --out unreadable"}};
  for (const auto& c : cases) {
    const auto r = zupatch("publish client --release release.json " + c.args);
    // A previous manifest that fails to verify is only warned about on standard error; the
    // publication still succeeds.
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_THAT(r.err, HasSubstr("previous publication ignored")) << c.args;
    EXPECT_THAT(r.out, HasSubstr("no previous publication in the output folder\n")) << c.args;
    EXPECT_THAT(r.out, HasSubstr("fetches: 0.0% (0 of")) << c.args << ": nothing was kept";
  }
}

TEST_F(IncrementalPublish, ADryRunPrintsTheCostAndWritesNothing) {
  const auto dry_first = publish("site", 1, incremental, " --dry-run");
  ASSERT_EQ(dry_first.status, 0) << dry_first.err;
  // A dry run into a folder that does not exist must not create it.
  EXPECT_FALSE(fs::exists(dir_ / "site"));
  EXPECT_THAT(dry_first.out, HasSubstr("a fresh install downloads "));

  ASSERT_EQ(publish("site", 1).status, 0);
  const auto v1 = folder("site");
  change_a_few_files();
  const auto dry = publish("site", 2, incremental, " --dry-run");
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(folder("site"), v1) << "a dry run wrote";
  const auto real = publish("site", 2);
  ASSERT_EQ(real.status, 0) << real.err;
  // Compares everything from the first cost line on, so dry and real runs must report the same
  // costs.
  const auto costs = [](const std::string& out) { return out.substr(out.find("a fresh install downloads ")); };
  EXPECT_EQ(costs(dry.out), costs(real.out));
  EXPECT_THAT(dry.out, HasSubstr("dry run, nothing written: "));
}

TEST_F(PublishCli, ServeAnswersOnlyWithFilesInsideItsFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "asks the server through a POSIX shell with curl";
#endif
  write_file(dir_ / "site/ok.txt", "fine");
  write_file(dir_ / "secret.txt", "secret");
  // A link site/up pointing at the test folder, so a request through it would reach secret.txt.
  ZU_MAKE_SYMLINK_OR_SKIP(dir_.path(), dir_ / "site/up");
  start_server();
  ASSERT_FALSE(base_.empty());
  struct Case {
    std::string path;
    std::string code;
  };
  // Dot-dot, percent-encoded dot-dot, a path through the link, a double slash and a drive-letter
  // path all get 403; only a missing file inside gets 404.
  const Case cases[] = {
      {"/ok.txt", "200"},      {"/../secret.txt", "403"}, {"/%2e%2e/secret.txt", "403"},  {"/up/secret.txt", "403"},
      {"//etc/passwd", "403"}, {"/missing.txt", "404"},   {"/C:/Windows/win.ini", "403"},
  };
  for (const auto& c : cases) {
    // --path-as-is keeps curl from collapsing dot segments, so the server sees the path as
    // written; -w prints only the status code, and the base URL's trailing slash is dropped
    // because every path starts with one.
    const auto r = run("curl -s --path-as-is --cacert tls/ca.pem -o body.txt -w '%{http_code}' '" +
                       base_.substr(0, base_.size() - 1) + c.path + "'");
    EXPECT_EQ(r.out, c.code) << c.path;
    // Whatever the code, no reply body may carry the secret file's contents.
    EXPECT_EQ(read_file(dir_ / "body.txt").find("secret"), std::string::npos) << c.path;
  }
}

}  // namespace
}  // namespace zu::test
