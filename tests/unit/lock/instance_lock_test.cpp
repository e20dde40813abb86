/*
 * Checks the per-folder lock that lets only one process at a time work on a game folder or a work
 * folder. acquire_instance_lock writes the caller's pid and a line feed into a lock file in the
 * folder, and removes the file when the returned handle is destroyed. A file whose content is not
 * the pid of a running process counts as stale and is taken over. parse_lock_owner decides what
 * counts as a pid, and dead_pid supplies one that is known not to be running.
 * acquire_work_folder_lock also waits, asking a callback with the holder's pid whether to keep
 * waiting.
 */
#include "zu/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"

namespace zu {
namespace {

// The exact file content expected from the current process: the decimal pid followed by one line
// feed.
std::string own_pid_line() { return std::to_string(::getpid()) + "\n"; }

// A pid that is not running: a child that has already been reaped.
std::uint32_t dead_pid() {
  // The child leaves through _exit, so it runs none of the atexit handlers or stdio flushes it
  // inherited from the parent.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Once waitpid has reaped the child, its pid belongs to no running process.
  return static_cast<std::uint32_t>(child);
}

TEST(LockOwner, ParsesDecimalPidsAndRejectsEverythingElse) {
  EXPECT_EQ(parse_lock_owner("123\n"), 123u);
  // Blanks around the number, a leading plus and a CR LF ending are all accepted. 4294967295 is
  // the largest value taken, so an owner always fits in 32 bits.
  EXPECT_EQ(parse_lock_owner("  +42 \r\n"), 42u);
  EXPECT_EQ(parse_lock_owner("4294967295"), 4294967295u);
  // In order: empty, blank, letters, a minus sign, one past the 32-bit maximum, two numbers, hex,
  // a bare plus and a decimal point.
  for (const std::string_view stale : {"", " \n", "abc", "-5", "4294967296", "12 34", "0x10", "+", "1.0"}) {
    EXPECT_FALSE(parse_lock_owner(stale).has_value()) << stale;
  }
}

TEST(InstanceLock, CreatesTheFileWithThePidAndDeletesItOnRelease) {
  test::TempDir game;
  const auto path = game / ".zupatcher.lock";
  {
    auto lock = acquire_instance_lock(game.path());
    ASSERT_TRUE(lock.ok()) << lock.error().render();
    EXPECT_EQ(test::read_file(path), own_pid_line());
  }
  // Leaving the block destroys the handle, and that alone must delete the file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(InstanceLock, ReplacesStaleLocks) {
  test::TempDir game;
  const auto path = game / ".zupatcher.lock";
  // Each of these counts as stale: empty text, letters, a negative number and the pid of a reaped
  // child. The lock is taken over and rewritten with our pid.
  for (const std::string& stale :
       {std::string(""), std::string("abc"), std::string("-5"), std::to_string(dead_pid()) + "\n"}) {
    test::write_file(path, stale);
    auto lock = acquire_instance_lock(game.path());
    ASSERT_TRUE(lock.ok()) << "'" << stale << "': " << lock.error().render();
    EXPECT_EQ(test::read_file(path), own_pid_line());
  }
}

TEST(InstanceLock, ALiveOwnerBlocksAndItsFileIsLeftAlone) {
  test::TempDir game;
  auto first = acquire_instance_lock(game.path());
  ASSERT_TRUE(first.ok());
  // The same process asks twice. The holder is alive because it is this process, so the second
  // attempt fails and reports that pid.
  auto second = acquire_instance_lock(game.path());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().render(), "another ZUPatcher instance is running (pid " + std::to_string(::getpid()) + ")");
  // The refused attempt must neither overwrite nor remove the holder's file.
  EXPECT_EQ(test::read_file(game / ".zupatcher.lock"), own_pid_line());
}

TEST(InstanceLock, TheGameFolderIsCreatedWhenMissing) {
  test::TempDir dir;
  // Both missing folder levels are created along with the lock file.
  auto lock = acquire_instance_lock(dir / "new" / "game");
  ASSERT_TRUE(lock.ok());
  EXPECT_TRUE(std::filesystem::exists(dir / "new" / "game" / ".zupatcher.lock"));
}

TEST(InstanceLock, OfProcessesStartedTogetherExactlyOneHoldsIt) {
  test::TempDir game;
  int pipe_fds[2];
  // The pipe is the start signal. Each child blocks on a one-byte read until the parent writes one
  // byte per child, so all of them try at about the same moment.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  constexpr int children = 6;
  std::vector<pid_t> pids;
  for (int i = 0; i < children; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char go = 0;
      if (::read(pipe_fds[0], &go, 1) != 1) ::_exit(3);
      {
        auto lock = acquire_instance_lock(game.path());
        // Exit code 0 marks the winner and 1 a child that was refused. Code 3 means the start byte
        // never came.
        if (!lock.ok()) ::_exit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // hold it while the others try
      }
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  const std::string go(children, 'g');
  ASSERT_EQ(::write(pipe_fds[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  int winners = 0;
  for (const pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Only a child that got the lock and released it exits with 0. A crash fails WIFEXITED instead
    // of counting as a loss.
    if (WEXITSTATUS(status) == 0) ++winners;
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(winners, 1);
  // The winner's release removed the file, and the refused children left nothing behind.
  EXPECT_FALSE(std::filesystem::exists(game / ".zupatcher.lock"));
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

// A run on another game folder of the same server waits for the work folder
// until the holder releases it, asking whether to go on meanwhile; told to
// stop, it fails clearly and leaves the holder's lock alone.
TEST(WorkFolderLock, ASecondRunWaitsForTheFirstOrStopsClearly) {
  test::TempDir work;
  // This callback returns false, so the first run would give up at once if it ever had to wait.
  auto first = acquire_work_folder_lock(work.path(), [](std::uint32_t) { return false; });
  ASSERT_TRUE(first.ok()) << first.error().render();

  std::vector<std::uint32_t> asked;
  const auto refused = acquire_work_folder_lock(work.path(), [&](std::uint32_t holder) {
    asked.push_back(holder);
    // The callback returns true for the first two questions and false on the third, so it is asked
    // exactly three times before the run gives up.
    return asked.size() < 3;
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().render(), "another ZUPatcher run is using the work folder " + work.path().string() +
                                          " (pid " + std::to_string(::getpid()) + ")");
  EXPECT_EQ(asked, std::vector<std::uint32_t>(3, static_cast<std::uint32_t>(::getpid())));
  EXPECT_EQ(test::read_file(work / ".zupatcher.lock"), own_pid_line());

  std::thread releaser([&] {
    // Releasing only after three poll intervals makes the second caller wait at least once.
    std::this_thread::sleep_for(3 * work_folder_lock_poll);
    first->release();
  });
  int waits = 0;
  // Up to 100 waits are allowed, which is far more than the release needs.
  const auto second = acquire_work_folder_lock(work.path(), [&](std::uint32_t) { return ++waits < 100; });
  releaser.join();
  ASSERT_TRUE(second.ok()) << second.error().render();
  EXPECT_GE(waits, 1);
}

}  // namespace
}  // namespace zu
