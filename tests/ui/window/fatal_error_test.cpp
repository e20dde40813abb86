// The launcher's fatal error path, end to end: without a display the window
// cannot be made; the error is logged, shown in the error box (on standard
// error, where no desktop dialog exists) and the exit status is 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome run_without_display(const std::string& log_filter) {
  zu::test::TempDir home;
  const auto out = home / "stdout.txt";
  const auto err = home / "stderr.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY LOCALAPPDATA='" + home.path().string() +
                              "' SPDLOG_LEVEL='" + log_filter + "' NO_COLOR=1 timeout 60 '" + ZUPATCHER_EXE + "' > '" +
                              out.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, zu::test::read_file(out), zu::test::read_file(err)};
}

TEST(FatalError, NoDisplayEndsWithTheBoxAnErrorLineAndStatusOne) {
  // An unparsable filter falls back to "warn": the ERROR line is still written.
  for (const std::string filter : {"warn", "nonsense=="}) {
    const Outcome o = run_without_display(filter);
    EXPECT_EQ(o.status, 1) << filter;
    EXPECT_NE(o.out.find("CobaltReachPatcher"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("error"), std::string::npos) << o.out;
    // The box: its caption, then the error chain alone.
    EXPECT_TRUE(o.err.starts_with("Cobalt Reach ZU — Patcher\n")) << o.err;
    EXPECT_GT(o.err.size(), std::string("Cobalt Reach ZU — Patcher\n").size() + 1);
  }
}

}  // namespace
