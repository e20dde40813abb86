// The instance lock on Windows: its file stays readable and deletable by
// others while held, and a lock left by a finished process is replaced.
#include "zu/instance_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/windows_test.h"

namespace zu {
namespace {

namespace fs = std::filesystem;

std::string own_pid_line() { return std::to_string(GetCurrentProcessId()) + "\n"; }

TEST(WindowsInstanceLock, HeldLockIsReadableAndDeletableByOthers) {
  wintest::TempFolder game(L"juego-ñ");
  const fs::path path = game / L".zupatcher.lock";
  auto lock = acquire_instance_lock(game.path());
  ASSERT_TRUE(lock.ok()) << lock.error().render();

  // What a second launcher does: read the owner, then remove a stale file.
  // Whether the name goes at once or when the owner's handle closes depends
  // on the system (Windows 10 1903 and later on NTFS: at once; wine: later).
  EXPECT_EQ(wintest::read_bytes(path), own_pid_line());
  std::error_code ec;
  EXPECT_TRUE(fs::remove(path, ec)) << ec.message();
  lock->release();
  EXPECT_FALSE(fs::exists(path));
}

TEST(WindowsInstanceLock, ALiveOwnerBlocksUntilReleased) {
  wintest::TempFolder game;
  {
    auto first = acquire_instance_lock(game.path());
    ASSERT_TRUE(first.ok()) << first.error().render();
    auto second = acquire_instance_lock(game.path());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().render(),
              "another ZUPatcher instance is running (pid " + std::to_string(GetCurrentProcessId()) + ")");
  }
  EXPECT_FALSE(fs::exists(game / L".zupatcher.lock"));
  auto again = acquire_instance_lock(game.path());
  EXPECT_TRUE(again.ok());
}

TEST(WindowsInstanceLock, ReplacesTheLockOfAFinishedProcess) {
  wintest::TempFolder game;
  const fs::path record = game / L"record";
  {
    const wintest::ScopedEnvVar env(L"ZU_CHILD_RECORD", record.wstring());
    std::wstring command = L"\"" + wintest::child_program().wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  const auto child = wintest::wait_for_record(record);
  ASSERT_TRUE(child.has_value());
  wintest::write_bytes(game / L".zupatcher.lock", std::to_string(child->pid) + "\r\n");

  auto lock = acquire_instance_lock(game.path());
  ASSERT_TRUE(lock.ok()) << lock.error().render();
  EXPECT_EQ(wintest::read_bytes(game / L".zupatcher.lock"), own_pid_line());
}

}  // namespace
}  // namespace zu
