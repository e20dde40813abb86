// The POSIX stand-in of the holder queries: a forked child that holds a file
// open, and runs from the same executable as the test.
#include "zu/platform/file_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "support/temp_dir.h"
#include "zu/platform/process_info.h"

namespace zu::platform {
namespace {

bool lists(const std::vector<ProcessName>& names, pid_t pid) {
  return std::any_of(names.begin(), names.end(), [&](const ProcessName& n) { return n.pid == std::uint32_t(pid); });
}

// A child that opens `file`, says so through a pipe and waits until the
// pipe's other end closes; ended and reaped on destruction.
class HoldingChild {
 public:
  explicit HoldingChild(const std::filesystem::path& file) {
    int ready[2];
    int stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      const int fd = ::open(file.c_str(), O_RDONLY);
      const char byte = fd >= 0 ? 'y' : 'n';
      (void)::write(ready[1], &byte, 1);
      char ignored;
      (void)::read(stop[0], &ignored, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char byte = 'n';
    holding_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~HoldingChild() { end(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  void end() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool holding_ = false;
};

TEST(FileHolders, AChildHoldingTheFileIsNamedUntilItEnds) {
  zu::test::TempDir dir;
  const auto file = dir / "data.grf";
  std::ofstream(file) << "archive";
  const auto other = dir / "other.grf";
  std::ofstream(other) << "other";
  HoldingChild child(file);
  ASSERT_TRUE(child.holding());
  const auto holders = processes_holding(file);
  EXPECT_TRUE(lists(holders, child.pid()));
  EXPECT_FALSE(lists(holders, ::getpid())) << "this process is never listed";
  EXPECT_FALSE(lists(processes_holding(other), child.pid()));
  // Forked from the test, the child runs from the test's executable.
  const auto exe = own_executable_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(lists(processes_running(*exe), child.pid()));
  EXPECT_FALSE(lists(processes_running(file), child.pid()));
  child.end();
  EXPECT_FALSE(lists(processes_holding(file), child.pid()));
  EXPECT_TRUE(processes_holding(dir / "missing").empty());
}

TEST(FileHolders, OnlyBusyErrorsAreSharingConflicts) {
  EXPECT_TRUE(is_sharing_conflict(std::error_code(EBUSY, std::generic_category())));
  EXPECT_TRUE(is_sharing_conflict(std::error_code(ETXTBSY, std::system_category())));
  EXPECT_FALSE(is_sharing_conflict(std::error_code(EACCES, std::generic_category())));
  EXPECT_FALSE(is_sharing_conflict(std::error_code()));
}

}  // namespace
}  // namespace zu::platform
