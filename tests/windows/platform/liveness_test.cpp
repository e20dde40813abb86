// Process liveness through the Win32 layer, against children whose state the
// test controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/windows_test.h"
#include "zu/platform/process_info.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using wintest::ScopedEnvVar;

// A child started directly, so the test holds its handle: it runs until the
// hold file appears.
class HeldChild {
 public:
  HeldChild(const fs::path& hold, const std::wstring& exit_code) {
    const ScopedEnvVar hold_env(L"ZU_CHILD_HOLD", hold.wstring());
    const ScopedEnvVar exit_env(L"ZU_CHILD_EXIT", exit_code);
    std::wstring command = L"\"" + wintest::child_program().wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_)) {
      ADD_FAILURE() << "cannot start the child: " << GetLastError();
    }
  }
  ~HeldChild() { close(); }
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;

  [[nodiscard]] std::uint32_t pid() const { return info_.dwProcessId; }
  [[nodiscard]] bool wait_for_exit() const { return WaitForSingleObject(info_.hProcess, 30000) == WAIT_OBJECT_0; }
  void close() {
    if (info_.hProcess != nullptr) CloseHandle(info_.hProcess);
    if (info_.hThread != nullptr) CloseHandle(info_.hThread);
    info_ = {};
  }

 private:
  PROCESS_INFORMATION info_{};
};

TEST(WindowsLiveness, OwnProcessIsAliveAndPidZeroIsNot) {
  EXPECT_TRUE(process_alive(current_process_id()));
  EXPECT_FALSE(process_alive(0));
}

// Exit code 259 is STILL_ACTIVE: a finished child that returned it must not
// look alive.
class WindowsLivenessOfAChild : public testing::TestWithParam<int> {};

TEST_P(WindowsLivenessOfAChild, RunningThenFinished) {
  wintest::TempFolder dir;
  const fs::path hold = dir / L"hold";
  HeldChild child(hold, std::to_wstring(GetParam()));
  ASSERT_NE(child.pid(), 0u);
  EXPECT_TRUE(process_alive(child.pid()));

  wintest::write_bytes(hold, "");
  ASSERT_TRUE(child.wait_for_exit());
  // Finished, though its process object lives on while a handle is open.
  EXPECT_FALSE(process_alive(child.pid()));
  child.close();
  EXPECT_FALSE(process_alive(child.pid()));
}

INSTANTIATE_TEST_SUITE_P(ExitCodes, WindowsLivenessOfAChild, testing::Values(0, 3, 259));

TEST(WindowsLiveness, AProcessWeMayNotInspectCountsAsAlive) {
  ZU_SKIP_UNDER_WINE("wine has no protected System process");
  // Pid 4 is the System process, which an ordinary user may not open.
  EXPECT_TRUE(process_alive(4));
}

}  // namespace
}  // namespace zu::platform
