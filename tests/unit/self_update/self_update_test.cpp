#include "zu/self_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/child_recorder.h"
#include "support/https_server.h"
#include "support/temp_dir.h"
#include "support/wine.h"
#include "zu/hash.h"
#include "zu/platform/process.h"

namespace zu {
namespace {

namespace fs = std::filesystem;

const std::string running_bytes = "running launcher";
const std::string release_bytes = "release launcher v0.2.0";

class RecordingSink final : public ProgressSink {
 public:
  void log(std::string_view) override {}
  void stage(std::uint64_t, std::uint64_t, std::string_view) override {}
  void entry(std::uint64_t, std::uint64_t, std::optional<std::string_view>) override {}
  bool bytes(std::uint64_t done, std::optional<std::uint64_t>) override {
    last_done = done;
    return true;
  }
  std::optional<std::uint64_t> last_done;
};

// A running launcher in a temporary folder and a server publishing a release.
class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(exe, running_bytes);
    server.serve("/releases/Cobalt Launcher.exe", release_bytes);
    auto built = build_http_client({.extra_ca_file = server.ca_file().string()});
    ASSERT_TRUE(built.ok()) << built.error().render();
    client.emplace(std::move(*built));
  }

  [[nodiscard]] PatcherRelease release(std::string url = "Cobalt Launcher.exe") const {
    return {.version = "0.2.0", .url = std::move(url), .hash = hash_hex(as_bytes(release_bytes)), .size = 23};
  }

  Result<fs::path> run(const PatcherRelease& r, const FileMover& move = {}) {
    return self_update(*client, server.url("/releases/"), r, exe, sink, move);
  }

  test::TempDir dir;
  fs::path exe = dir / "launcher.exe";
  fs::path fresh = dir / "launcher.exe.new";
  fs::path old = dir / "launcher.exe.old";
  test::HttpsServer server;
  std::optional<HttpClient> client;
  RecordingSink sink;
};

TEST_F(SelfUpdateTest, SwapsTheReleaseInAndKeepsTheRunningExecutableAside) {
  test::write_file(old, "left by an earlier update");
  const auto result = run(release());
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(*result, exe);
  EXPECT_EQ(test::read_file(exe), release_bytes);
  EXPECT_EQ(test::read_file(old), running_bytes);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(sink.last_done, release_bytes.size());
  EXPECT_EQ(server.requests("/releases/Cobalt%20Launcher.exe") + server.requests("/releases/Cobalt Launcher.exe"), 1);
}

#ifdef _WIN32
// Windows deletes no file of a running program, it only renames it: the
// launcher's executable, started as a real process, is moved aside and
// replaced while that process runs, and the next start removes it.
TEST_F(SelfUpdateTest, ReplacesTheExecutableOfARunningProcess) {
  const auto record = dir / "record";
  const auto hold = dir / "hold";
  test::write_recording_program(exe, record);
  const test::ScopedEnv hold_env("ZU_CHILD_HOLD", hold.string());
  ASSERT_FALSE(platform::start_process(exe, {}, dir.path()));
  ASSERT_TRUE(test::wait_for_record(record).has_value()) << "the launcher did not start";
  const std::string running = test::read_file(exe);

  std::error_code refused;
  fs::remove(exe, refused);
  if (!test::under_wine()) {
    EXPECT_TRUE(refused) << "a running executable was deleted";
  }
  if (!refused) test::write_file(exe, running);  // wine let it go: the swap below still renames

  const auto result = run(release());
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(test::read_file(exe), release_bytes);
  EXPECT_EQ(test::read_file(old), running);

  test::write_file(hold, "");  // the old launcher ends
  for (int i = 0; i < 500 && fs::exists(old); ++i) {
    remove_self_update_leftover(exe);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(old));
  EXPECT_EQ(test::read_file(exe), release_bytes);
}
#else
TEST_F(SelfUpdateTest, TheNewExecutableKeepsTheRunningOnesPermissions) {
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(run(release()).ok());
  EXPECT_EQ(fs::status(exe).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}
#endif

// A launcher closed at any step of the swap (killed, a power cut) must leave
// a launcher at its path: every rename is checked to leave one there.
TEST_F(SelfUpdateTest, ALauncherStaysAtItsPathAtEveryStep) {
  int steps = 0;
  int steps_without_launcher = 0;
  const FileMover checked = [&](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    ++steps;
    if (!fs::exists(exe)) ++steps_without_launcher;
    return ec;
  };
  const auto result = run(release(), checked);
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_GE(steps, 1);
  EXPECT_EQ(steps_without_launcher, 0);
  EXPECT_EQ(test::read_file(exe), release_bytes);
  EXPECT_EQ(test::read_file(old), running_bytes);
}

// Where the system refuses to replace a running program's file (Windows), it
// is moved aside and the new one takes its place.
TEST_F(SelfUpdateTest, ARunningFileThatCannotBeReplacedIsMovedAside) {
  const FileMover like_windows = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    if (to == exe && fs::exists(exe)) return std::make_error_code(std::errc::permission_denied);
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  };
  const auto result = run(release(), like_windows);
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(test::read_file(exe), release_bytes);
  EXPECT_EQ(test::read_file(old), running_bytes);
  EXPECT_FALSE(fs::exists(fresh));
}

// A launcher killed after any rename of the swap, where the running file
// cannot be replaced (Windows): the next start finds a launcher at its path
// (put back when the kill left the path empty) and deletes nothing it needs.
TEST_F(SelfUpdateTest, AKillBetweenTheRenamesLeavesALauncherForTheNextStart) {
  struct Killed {};
  const struct {
    const char* label;
    int renames_before_kill;
    const std::string* launcher_after_restart;
  } cases[] = {
      {"before the running file is moved aside", 0, &running_bytes},
      {"between the two renames", 1, &running_bytes},
      {"after the new file is in place", 2, &release_bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::write_file(exe, running_bytes);
    int renames = 0;
    const FileMover killed_like_windows = [&](const fs::path& from, const fs::path& to) -> std::error_code {
      if (to == exe && fs::exists(exe)) return std::make_error_code(std::errc::permission_denied);
      if (renames == c.renames_before_kill) throw Killed{};
      std::error_code ec;
      fs::rename(from, to, ec);
      ++renames;
      if (renames == c.renames_before_kill) throw Killed{};
      return ec;
    };
    EXPECT_THROW((void)run(release(), killed_like_windows), Killed);
    EXPECT_EQ(fs::exists(exe), c.renames_before_kill != 1);

    // What start-up does first.
    EXPECT_EQ(restore_interrupted_self_update(exe), c.renames_before_kill == 1);
    remove_self_update_leftover(exe);
    ASSERT_TRUE(fs::exists(exe));
    EXPECT_EQ(test::read_file(exe), *c.launcher_after_restart);
    EXPECT_FALSE(fs::exists(old));

    // The update offered again goes through.
    const auto again = run(release());
    ASSERT_TRUE(again.ok()) << again.error().render();
    EXPECT_EQ(test::read_file(exe), release_bytes);
    fs::remove(old);
    fs::remove(fresh);
  }
}

TEST_F(SelfUpdateTest, AFullHttpsReleaseUrlIsUsedAsItIs) {
  server.serve("/elsewhere/l.exe", release_bytes);
  const auto result =
      self_update(*client, "https://127.0.0.1:1/unused/", release(server.url("/elsewhere/l.exe")), exe, sink);
  ASSERT_TRUE(result.ok()) << result.error().render();
  EXPECT_EQ(server.requests("/elsewhere/l.exe"), 1);
  EXPECT_EQ(test::read_file(exe), release_bytes);
}

TEST_F(SelfUpdateTest, APlainHttpReleaseUrlIsRefusedBeforeAnythingIsTouched) {
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/releases/l.exe";
  const auto result = run(release(url));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().render(), "solo se permiten URLs HTTPS: " + url);
  EXPECT_EQ(test::read_file(exe), running_bytes);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(server.seen().empty());
}

// Hostile or broken release entries: the error names the step, the running
// launcher stays, and a download that was not verified does not stay.
TEST_F(SelfUpdateTest, ABadReleaseEntryLeavesTheRunningLauncher) {
  const std::string other_hash = hash_hex(as_bytes("something else"));
  // Whatever the hash text, the download is checked against it and dropped.
  const struct {
    std::string hash;
    std::string cause;  // start of the error under the step's context
  } cases[] = {
      {other_hash, "hash mismatch: expected " + other_hash},
      {"", "hash must be 32 bytes (64 hex chars), got 0"},
      {"zz", "invalid hash hex"},
      {"blake3:" + std::string(63, '0'), "invalid hash hex"},
      {std::string(66, 'a'), "hash must be 32 bytes (64 hex chars), got 33"},
  };
  for (const auto& c : cases) {
    test::write_file(old, "left by an earlier update");
    PatcherRelease r = release();
    r.hash = c.hash;
    const auto result = run(r);
    ASSERT_FALSE(result.ok()) << c.hash;
    const auto& chain = result.error().chain();
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], "hash del launcher descargado no coincide");
    EXPECT_EQ(chain[1].rfind(c.cause, 0), 0u) << result.error().render();
    EXPECT_EQ(test::read_file(exe), running_bytes);
    EXPECT_FALSE(fs::exists(fresh)) << c.hash;
    EXPECT_EQ(test::read_file(old), "left by an earlier update");
  }
}

TEST_F(SelfUpdateTest, AReleaseTheServerDoesNotHaveTouchesNothing) {
  const auto result = run(release("../../missing.exe"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "http status") << result.error().render();
  EXPECT_EQ(test::read_file(exe), running_bytes);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(old));
}

TEST_F(SelfUpdateTest, WhenTheRunningExecutableCannotBeMovedAsideItStays) {
  // A folder full of files where the old executable would go.
  test::write_file(old / "keep.txt", "x");
  const auto result = run(release());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "apartar launcher actual") << result.error().render();
  EXPECT_EQ(result.error().chain().size(), 2u);
  EXPECT_EQ(test::read_file(exe), running_bytes);
  EXPECT_EQ(test::read_file(fresh), release_bytes);
  EXPECT_TRUE(fs::exists(old / "keep.txt"));
}

TEST_F(SelfUpdateTest, WhenTheNewExecutableCannotTakeItsPlaceTheRunningOneGoesBack) {
  const FileMover fail_new_in_place = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    if (from == fresh) return std::make_error_code(std::errc::permission_denied);
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  };
  const auto result = run(release(), fail_new_in_place);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().render(),
            "colocar launcher nuevo: " + std::make_error_code(std::errc::permission_denied).message());
  EXPECT_EQ(test::read_file(exe), running_bytes);
  EXPECT_EQ(test::read_file(fresh), release_bytes);
  EXPECT_FALSE(fs::exists(old));
}

}  // namespace
}  // namespace zu
