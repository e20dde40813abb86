// Window tests that run in this process need a display; the suite may run
// without one. Each such test runs its own binary again under Xvfb, for
// itself only, and checks the outcome there.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zu::test {

// True when this is the copy running under Xvfb; otherwise runs that copy for
// the current test and reports whether it passed (its output goes to
// `log`, or nowhere).
inline bool in_display(const std::string& log = "/dev/null") {
  if (std::getenv("ZU_UI_CHILD") != nullptr) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test_name = std::string(info->test_suite_name()) + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "ZU_UI_CHILD=1 timeout 300 xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' '" +
                              self + "' --gtest_filter='" + test_name + "' > '" + log + "' 2>&1";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << test_name << " failed under Xvfb (output: " << log << ")";
  return false;
}

}  // namespace zu::test
