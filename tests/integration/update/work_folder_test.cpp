// The work folder belongs to one user: a folder another account made first,
// or a link planted on the way to it, stops the update before anything is
// downloaded or written, and nothing is written through it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "publication.h"
#include "support/file_links.h"
#include "support/tool_run.h"
#include "zu/build_config.h"
#include "zu/instance_lock.h"
#include "zu/runner.h"
#include "zu/state.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t other_user = 4242;

#ifndef _WIN32
// Runs `work` in a child process under another user id, as a second account
// on the machine would; true when it ran to the end.
bool as_other_user(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool done = ::setgid(other_user) == 0 && ::setuid(other_user) == 0 && work();
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

struct Plant {
  const char* name;
  bool needs_root;
  // Prepares the work folder's place as the attacker would; an error skips.
  std::function<std::error_code(const fs::path& base, const fs::path& victim)> make;
};

TEST(WorkFolder, OneMadeByAnotherUserOrReachedThroughALinkIsRefusedAndNothingIsWrittenThroughIt) {
  const std::string server_id = shipped_engine_config().server_id;
  const Plant plants[] = {
      {"a link in place of the program's folder", false,
       [](const fs::path& base, const fs::path& victim) { return make_symlink(victim, base / "zupatcher"); }},
      {"a link in place of the server's folder", false,
       [&](const fs::path& base, const fs::path& victim) {
         fs::create_directories(base / "zupatcher");
         return make_symlink(victim, base / "zupatcher" / server_id);
       }},
#ifndef _WIN32
      {"a folder of another user id", true,
       [&](const fs::path& base, const fs::path&) {
         const auto theirs = base / "zupatcher" / server_id;
         fs::create_directories(theirs);
         fs::permissions(theirs, fs::perms::all);
         const int failed = ::chown(theirs.c_str(), other_user, other_user);
         return std::error_code(failed == 0 ? 0 : errno, std::generic_category());
       }},
      // The reproduced attack: the other account makes the folders first in
      // a base both can write, and plants a link where a download goes.
      {"a second account's folders with a planted link", true,
       [&](const fs::path& base, const fs::path& victim) {
         fs::permissions(base, fs::perms::all | fs::perms::sticky_bit);
         const bool link_planted = as_other_user([&] {
           std::error_code ec;
           const auto theirs = base / "zupatcher" / server_id / "raw";
           fs::create_directories(theirs, ec);
           fs::permissions(base / "zupatcher", fs::perms::all, ec);
           fs::permissions(base / "zupatcher" / server_id, fs::perms::all, ec);
           fs::create_symlink(victim / "precious.txt", theirs / "r.zupatcher_download_tmp", ec);
           return !ec;
         });
         return link_planted ? std::error_code() : std::make_error_code(std::errc::operation_not_permitted);
       }},
#endif
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.name);
#ifndef _WIN32
    if (plant.needs_root && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << plant.name << ": needs root to act as another user\n";
      continue;
    }
#endif
    Publication pub;
    pub.add({"data/a.txt", "from the bundle", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.add({"r.txt", "a raw file", FileTarget::filesystem, std::nullopt, std::nullopt});
    pub.publish(7);
    TempDir victim_dir;
    write_file(victim_dir / "precious.txt", "the victim's own file");
    fs::permissions(victim_dir.path(), fs::perms::all);
    if (const auto ec = plant.make(pub.temp_base(), victim_dir.path())) {
      std::cout << "[ SKIPPED  ] " << plant.name << ": " << ec.message() << "\n";
      continue;
    }
    RecordingSink sink;
    const auto status = run_update(pub.inputs(), sink);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().render().rfind("unsafe work folder ", 0), 0U) << status.error().render();
    EXPECT_EQ(read_file(victim_dir / "precious.txt"), "the victim's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(victim_dir.path()), {}), 1);
    EXPECT_FALSE(fs::exists(pub.game() / "data" / "a.txt"));
    EXPECT_FALSE(fs::exists(pub.game() / "r.txt"));
    EXPECT_FALSE(fs::exists(pub.state_file()));
    EXPECT_EQ(pub.server.requests("/patch/bundles/core.zpk"), 0);
  }
}

// A run makes its own work folder closed to everyone else.
TEST(WorkFolder, AFreshRunMakesItsWorkFolderForTheUserAlone) {
  Publication pub;
  pub.add({"data/a.txt", "from the bundle", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
  pub.publish(7);
  RecordingSink sink;
  const auto status = run_update(pub.inputs(), sink);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_EQ(read_file(pub.game() / "data" / "a.txt"), "from the bundle");
#ifndef _WIN32
  for (const auto& folder : {pub.temp_base() / "zupatcher", pub.inputs().work_dir}) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777U, 0700U) << folder;
  }
#endif
}

// A sink whose log can be watched from another thread, and whose cancel the
// test sets.
struct WatchedSink : RecordingSink {
  void log(std::string_view text) override {
    const std::lock_guard lock(mutex);
    RecordingSink::log(text);
  }
  bool logged(std::string_view text) {
    const std::lock_guard lock(mutex);
    return std::find(logs.begin(), logs.end(), text) != logs.end();
  }
  [[nodiscard]] bool cancel_requested() const override { return cancel; }
  std::mutex mutex;
  std::atomic<bool> cancel{false};
};

// Another game folder's run of the same server holds the work folder: this
// run says so and waits, then goes on once it is released; a cancel ends
// the wait as a cancelled run.
TEST(WorkFolder, ARunWaitsForAnotherRunOfTheSameServerOrIsCancelledWhileWaiting) {
  constexpr std::string_view waiting = "Esperando a otra actualización del mismo servidor...";
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "released");
    Publication pub;
    pub.add({"data/a.txt", "from the bundle", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.publish(7);
    const auto inputs = pub.inputs();
    ASSERT_TRUE(prepare_work_dir(inputs.work_dir).ok());
    auto other = acquire_work_folder_lock(inputs.work_dir, [](std::uint32_t) { return false; });
    ASSERT_TRUE(other.ok());
    WatchedSink sink;
    Status status = ok();
    std::thread run([&] { status = run_update(inputs, sink); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sink.logged(waiting) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(sink.logged(waiting));
    EXPECT_FALSE(fs::exists(pub.game() / "data" / "a.txt"));
    if (cancel) {
      sink.cancel = true;
    } else {
      other->release();
    }
    run.join();
    if (cancel) {
      ASSERT_FALSE(status.ok());
      EXPECT_TRUE(status.error().cancelled());
      EXPECT_FALSE(fs::exists(pub.game() / "data" / "a.txt"));
    } else {
      ASSERT_TRUE(status.ok()) << status.error().render();
      EXPECT_EQ(read_file(pub.game() / "data" / "a.txt"), "from the bundle");
    }
  }
}

#ifndef _WIN32
// Without LOCALAPPDATA the data folder was once under the current folder; the
// tool moves a record found there to the user's state folder, once, so the
// installed version keeps guarding against rollbacks.
TEST(DataFolder, ARecordAtTheFormerPlaceIsMovedOnceAndKeepsTheRollbackFloor) {
  Publication pub;
  pub.add({"data/a.txt", "from the bundle", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
  pub.publish(7);
  TempDir cwd;
  TempDir state_home;
  TempDir cache_home;
  const ScopedEnv local("LOCALAPPDATA", std::nullopt);
  const ScopedEnv state_env("XDG_STATE_HOME", state_home.path().string());
  const ScopedEnv cache_env("XDG_CACHE_HOME", cache_home.path().string());
  const std::string id = shipped_engine_config().server_id;
  const auto former = cwd / id / "zupatcher" / "state.json";
  const auto moved = state_path(data_dir(state_home.path(), id));
  write_file(former, R"({"last_client_version": 9})");
  const auto inputs = pub.inputs();
  const std::vector<std::string> args = {
      "update",   "--game-dir",          pub.game().string(), "--manifest-url",    inputs.manifest_urls.front(),
      "--pubkey", inputs.public_key_hex, "--ca-file",         inputs.extra_ca_file};
  const auto first = run_zupatch(cwd.path(), args);
  EXPECT_NE(first.status, 0) << first.out;  // version 7 is older than the installed 9
  EXPECT_NE(first.err.find("El servidor publica la versión 7 del cliente, anterior a la instalada (9): no se vuelve "
                           "a una versión anterior. / The server publishes client version 7, older than the "
                           "installed one (9): the launcher does not go back to an earlier version.\n"),
            std::string::npos)
      << first.err;
  EXPECT_FALSE(fs::exists(former));
  ASSERT_TRUE(fs::exists(moved));
  EXPECT_EQ(load_state(moved)->last_client_version, 9U);
  EXPECT_FALSE(fs::exists(pub.game() / "data" / "a.txt"));

  // Once: a record that turns up at the old place later changes nothing.
  write_file(former, R"({"last_client_version": 1})");
  const auto second = run_zupatch(cwd.path(), args);
  EXPECT_NE(second.status, 0);
  EXPECT_EQ(load_state(moved)->last_client_version, 9U);
  EXPECT_TRUE(fs::exists(former));
}
#endif

}  // namespace
}  // namespace zu::test
