// Programs that stand in the way of an update: the recording child holds a
// file open without sharing it, as a running game holds its archives.
#include "zu/platform/file_holders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "support/windows_test.h"
#include "zu/platform/file.h"
#include "zu/platform/process.h"
#include "zu/platform/process_info.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using wintest::ScopedEnvVar;

// Matches by pid alone, so other processes in the list do not count, and an empty list gives
// false.
bool names_pid(const std::vector<ProcessName>& names, std::uint32_t pid) {
  return std::any_of(names.begin(), names.end(), [&](const ProcessName& n) { return n.pid == pid; });
}

// A child holding `held_` from its start until `release_` appears.
class HeldByChild : public testing::Test {
 protected:
  // The held file is written before the child starts because the child locks the path named by
  // ZU_CHILD_LOCK; waiting for its record means each test begins only once the child is running,
  // and the pid is kept for the checks and for TearDown.
  void SetUp() override {
    wintest::write_bytes(held_, "archive");
    // start_process returns an error code, so false means the child started; it inherits the
    // ZU_CHILD_* variables, which the fields below set before SetUp runs.
    ASSERT_FALSE(start_process(wintest::child_program(), {}, {}));
    const auto record = wintest::wait_for_record(record_);
    ASSERT_TRUE(record.has_value()) << "the child did not start";
    child_pid_ = record->pid;
  }
  // Writing the release file lets the child finish, and the loop waits up to 500 × 10 ms = 5 s for
  // it to exit, so the file it holds without sharing is let go before the folder's members are
  // destroyed.
  void TearDown() override {
    wintest::write_bytes(release_, "");
    for (int i = 0; i < 500 && process_alive(child_pid_); ++i) Sleep(10);
  }

  // Order matters: dir_ is built before the paths made from it, and the variables are set before
  // SetUp; destruction runs in reverse, so the variables are restored before the folder goes.
  wintest::TempFolder dir_{L"zu-held"};
  fs::path held_ = dir_ / L"datos ñ.grf";
  fs::path record_ = dir_ / L"record";
  fs::path release_ = dir_ / L"release";
  ScopedEnvVar record_env_{L"ZU_CHILD_RECORD", record_.wstring()};
  ScopedEnvVar lock_env_{L"ZU_CHILD_LOCK", held_.wstring()};
  ScopedEnvVar hold_env_{L"ZU_CHILD_HOLD", release_.wstring()};
  std::uint32_t child_pid_ = 0;
};

TEST_F(HeldByChild, OpeningOrReplacingTheFileIsASharingConflict) {
  std::error_code ec;
  (void)File::open(held_, OpenMode::read, ec);
  EXPECT_TRUE(is_sharing_conflict(ec)) << ec.message();
  wintest::write_bytes(dir_ / L"new.grf", "new");
  const auto replaced = replace_file(dir_ / L"new.grf", held_);
  // Replacing a file held without sharing may come back as either a sharing conflict or access
  // denied, so both are accepted.
  EXPECT_TRUE(is_sharing_conflict(replaced) || replaced.value() == ERROR_ACCESS_DENIED) << replaced.message();
  // A missing file is a different failure, and is_sharing_conflict must not treat it as a
  // conflict.
  EXPECT_FALSE(is_sharing_conflict(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())));
}

TEST_F(HeldByChild, TheChildIsFoundByTheProgramItRunsFrom) {
  const auto running = processes_running(wintest::child_program());
  EXPECT_TRUE(names_pid(running, child_pid_));
  const auto it = std::find_if(running.begin(), running.end(), [&](const auto& n) { return n.pid == child_pid_; });
  if (it != running.end()) {
    EXPECT_EQ(it->name, wintest::utf8(wintest::child_program_name) + ".exe");
  }
  // The held data file is not a program, so looking up processes running from it must not return
  // the child, and a missing executable gives an empty list.
  EXPECT_FALSE(names_pid(processes_running(held_), child_pid_));
  EXPECT_TRUE(processes_running(dir_ / L"missing.exe").empty());
}

TEST_F(HeldByChild, TheHolderIsNamedByTheRestartManager) {
  ZU_SKIP_UNDER_WINE("wine's Restart Manager lists no processes");
  EXPECT_TRUE(names_pid(processes_holding(held_), child_pid_));
  // The record file the child wrote is not one it is expected to hold, so it must not name the
  // child.
  EXPECT_FALSE(names_pid(processes_holding(record_), child_pid_));
}

}  // namespace
}  // namespace zu::platform
