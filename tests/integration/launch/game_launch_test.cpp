/*
 * Tests launch_game against a recording program installed as the client in a temporary game
 * folder. Each test fills a LauncherConfig, may write a state.json of recorded hashes into the
 * data folder, calls launch_game and checks the returned Status along with whether the program
 * started, with which arguments and in which folder. Tests that launch more than once remove the
 * record first, so that each check sees only the launch just made.
 */
#include "app/game_launch.h"

#include <gtest/gtest.h>

#include "support/child_recorder.h"
#include "support/file_access.h"
#include "support/file_links.h"
#include "support/temp_dir.h"
#include "support/wine.h"
#include "zu/hash.h"

namespace zu::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// The default install path and the key that state entries use for it.
constexpr std::string_view exe_name = "Cobalt Reach Embervale.exe";

// A game folder holding a recording stand-in for the client, and a data
// folder for the local state.
class LaunchGame : public ::testing::Test {
 protected:
  // data_dir is the folder where record_hashes and the tests write state.json.
  LaunchGame() {
    config_.game_dir = dir_ / "game";
    config_.client_exe = exe_name;
    config_.client_args = {"0iny4"};
    config_.data_dir = dir_ / "appdata" / "srv" / "zupatcher";
    fs::create_directories(config_.game_dir);
  }

  // The program writes its arguments and working folder to record() when it runs.
  fs::path install_client(std::string_view relative = exe_name) {
    const fs::path exe = config_.game_dir / fs::path(relative);
    test::write_recording_program(exe, record());
    return exe;
  }

  // Overwrites any earlier state, always with client version 7 and the given hashes object.
  void record_hashes(std::string_view hashes_json) {
    test::write_file(dir_ / "appdata" / "srv" / "zupatcher" / "state.json",
                     std::string(R"({"last_client_version": 7, "file_hashes": )") + std::string(hashes_json) + "}");
  }

  // The key goes into the JSON text unescaped, so a backslash must be passed already doubled.
  static std::string entry(std::string_view key, std::string_view hash) {
    return "{\"" + std::string(key) + "\": \"" + std::string(hash) + "\"}";
  }

  [[nodiscard]] fs::path record() const { return dir_ / "record"; }

  // The arguments the client got, after checking it ran in the game folder.
  std::optional<Strings> started_args() {
    // No record within the wait means nothing was started.
    const auto rec = test::wait_for_record(record());
    if (!rec) return std::nullopt;
    EXPECT_EQ(rec->working_dir, config_.game_dir);
    return rec->args;
  }

  // Waits only 200 ms, as here a record is not expected.
  bool nothing_started() { return !test::wait_for_record(record(), 200ms).has_value(); }

  test::TempDir dir_;
  LauncherConfig config_;
};

TEST_F(LaunchGame, StartsWithoutHashingWhenNothingIsRecorded) {
  install_client();
  // None of these states holds a hash for the client, so it starts unchecked; the first case runs
  // before any state.json exists, and later cases overwrite the file.
  const std::optional<std::string> states[] = {
      std::nullopt,                                                         // no state.json
      R"({"last_client_version": 7, "file_hashes": {"other.exe": "00"}})",  // no entry for the client
      "not json",                                                           // unreadable: treated as empty
  };
  const auto state_file = dir_ / "appdata" / "srv" / "zupatcher" / "state.json";
  for (const auto& state : states) {
    fs::remove(record());
    if (state) test::write_file(state_file, *state);
    const Status s = launch_game(config_);
    ASSERT_TRUE(s.ok()) << s.error().render();
    EXPECT_EQ(started_args(), Strings{"0iny4"});
  }
}

TEST_F(LaunchGame, AcceptsTheRecordedHashInEveryForm) {
  const auto exe = install_client();
  // The four forms are the digest's hex as given and uppercased, each bare and with the "blake3:"
  // prefix.
  const std::string hex = to_hex(*hash_file(exe));
  std::string upper = hex;
  // Cast to unsigned char because toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& recorded : {hex, "blake3:" + hex, upper, "blake3:" + upper}) {
    fs::remove(record());
    record_hashes(entry(exe_name, recorded));
    const Status s = launch_game(config_);
    ASSERT_TRUE(s.ok()) << recorded << ": " << s.error().render();
    EXPECT_TRUE(started_args().has_value());
  }
}

TEST_F(LaunchGame, RefusesAChangedExecutable) {
  const auto exe = install_client();
  std::string content = test::read_file(exe);
  // The hash of the unchanged content is recorded; flipping the last byte's low bit makes the file
  // differ, and the error names both hashes while the file is left as it was.
  const std::string recorded = hash_hex(as_bytes(content));
  content.back() ^= 1;  // one changed byte
  test::write_file(exe, content);
  record_hashes(entry(exe_name, recorded));

  const Status s = launch_game(config_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().render(), "integridad del ejecutable no válida; ejecuta Reparar: hash mismatch: expected " +
                                    recorded + ", got " + hash_hex(as_bytes(content)));
  EXPECT_EQ(test::read_file(exe), content);
  EXPECT_TRUE(nothing_started());

  // A recorded value that is no hash at all is also refused, with the same first message.
  record_hashes(entry(exe_name, "not-a-hash"));
  const Status unparsable = launch_game(config_);
  ASSERT_FALSE(unparsable.ok());
  EXPECT_EQ(unparsable.error().chain().front(), "integridad del ejecutable no válida; ejecuta Reparar");
  EXPECT_TRUE(nothing_started());
}

TEST_F(LaunchGame, LooksUpAForwardSlashPathUnderItsBackslashKey) {
  config_.client_exe = "bin/Client.exe";
  install_client("bin/Client.exe");
  // The C++ literal gives the JSON text bin\\Client.exe, which decodes to one backslash; the
  // refusal, rather than a start, shows the entry was found under that key.
  record_hashes(entry("bin\\\\Client.exe", std::string(64, '0')));
  const Status s = launch_game(config_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().chain().front(), integrity_message);
  EXPECT_TRUE(nothing_started());
}

TEST_F(LaunchGame, ReportsAMissingClient) {
  const struct {
    std::string_view name;
    std::string_view message;
  } cases[] = {
      {"Cobalt Reach Embervale.exe", client_missing_message},  // a folder of that name (made below)
      {"Missing.exe", client_missing_message},
      {"sub/dir/Missing.exe", client_missing_message},
      {"/abs/Client.exe", "absolute paths not allowed: \\abs\\Client.exe"},
      {"C:\\Client.exe", "absolute paths not allowed: C:\\Client.exe"},
      {"../Client.exe", "path traversal not allowed: ..\\Client.exe"},
  };
  // A folder named like the client, which the first case expects to be reported as a missing
  // client.
  fs::create_directories(config_.game_dir / exe_name);
  for (const auto& c : cases) {
    config_.client_exe = c.name;
    const Status s = launch_game(config_);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().render(), c.message) << c.name;
  }
  // Resolving made the missing executable's folders inside the game folder.
  EXPECT_TRUE(fs::is_directory(config_.game_dir / "sub" / "dir"));
  EXPECT_FALSE(fs::exists(dir_ / "Client.exe"));
}

// The skip macro skips the test where a link cannot be made; the error quotes the path as
// configured, with its forward slash.
TEST_F(LaunchGame, RefusesAnExecutableReachedThroughALinkOutOfTheGameFolder) {
  fs::create_directories(dir_ / "elsewhere");
  test::write_recording_program(dir_ / "elsewhere" / "Client.exe", record());
  ZU_MAKE_SYMLINK_OR_SKIP(dir_ / "elsewhere", config_.game_dir / "link");
  config_.client_exe = "link/Client.exe";
  const Status s = launch_game(config_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().render(), "resolved path escapes game directory: link/Client.exe");
  EXPECT_TRUE(nothing_started());
}

TEST_F(LaunchGame, PassesTheArgumentsAsOneText) {
  install_client();
  const struct {
    Strings args;
    Strings received;
  } cases[] = {
      {{}, {}},
      {{"0iny4"}, {"0iny4"}},
      {{"-a", "b"}, {"-a", "b"}},
  };
  // Covers no arguments, and arguments that reach the client one by one as given.
  for (const auto& c : cases) {
    fs::remove(record());
    config_.client_args = c.args;
    ASSERT_TRUE(launch_game(config_).ok());
    EXPECT_EQ(started_args(), c.received);
  }
}

TEST_F(LaunchGame, StartsInAGameFolderWithSpacesAndLettersOutsideAsciiAndTheAnsiCodePage) {
  // Each name gets its own game folder, and the client is installed there again.
  for (const auto* name : {u8"Juego Cobalt ñandú", u8"Spiel 日本 \U0001D11E"}) {
    config_.game_dir = dir_.path() / fs::path(name);
    fs::create_directories(config_.game_dir);
    fs::remove(record());
    install_client();
    const Status s = launch_game(config_);
    ASSERT_TRUE(s.ok()) << s.error().render();
    EXPECT_EQ(started_args(), Strings{"0iny4"});
  }
}

TEST_F(LaunchGame, ReportsAClientThatIsNoProgram) {
  const auto exe = install_client();
  // The client is replaced by four bytes that cannot be started, while the owner keeps full
  // permissions, so the failure comes from starting the client and not from access.
  test::write_file(exe, std::string("MZ\x90\x00", 4));
  fs::permissions(exe, fs::perms::owner_all, fs::perm_options::replace);
  const Status s = launch_game(config_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().render(), "no se pudo iniciar el cliente (ShellExecute código 11)");
  EXPECT_TRUE(nothing_started());
}

TEST_F(LaunchGame, ReportsAClientTheUserMayNotRunAsDeclinedElevation) {
  const auto exe = install_client();
  // Where running cannot be forbidden, the test is skipped under Wine and fails elsewhere.
  if (!test::forbid_running(exe)) {
    ZU_SKIP_UNDER_WINE(
        "wine keeps no access list set on an existing file (it derives one from the Unix mode), so it cannot deny "
        "running it");
    FAIL() << "the client could not be made unrunnable";
  }
  const Status s = launch_game(config_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().render(), elevation_declined_message);
  EXPECT_TRUE(nothing_started());
}

}  // namespace
}  // namespace zu::app
