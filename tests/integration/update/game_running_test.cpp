// An update refuses to start while the game runs from the folder: its files
// are held, and replacing some of them while others stay open would leave a
// client that matches no release. Here the "game" is a child forked from
// this test, so it runs from the test's own executable.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "publication.h"
#include "zu/platform/process_info.h"
#include "zu/runner.h"

namespace zu::test {
namespace {

TEST(GameRunning, TheUpdateWaitsUntilTheGameIsClosed) {
  Publication pub;
  pub.add({"data/readme.txt", "hola", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
  pub.publish(3);
  const auto exe = platform::own_executable_path();
  ASSERT_TRUE(exe.has_value());
  UpdateInputs inputs = pub.inputs(false);
  inputs.game_programs = {*exe};

  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t game = ::fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    ::close(stop[1]);
    char ignored;
    (void)::read(stop[0], &ignored, 1);
    ::_exit(0);
  }
  ::close(stop[0]);
  RecordingSink sink;
  const auto refused = run_update(inputs, sink);
  ::close(stop[1]);
  ::waitpid(game, nullptr, 0);

  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::in_use);
  EXPECT_EQ(refused.error().render(),
            "game running, close it first: " + exe->filename().string() + " (pid " + std::to_string(game) + ")");
  EXPECT_FALSE(std::filesystem::exists(pub.game() / "data" / "readme.txt"));
  EXPECT_FALSE(std::filesystem::exists(pub.game() / ".zupatcher.lock"));

  // Closed: Retry goes through.
  RecordingSink again;
  const auto status = run_update(inputs, again);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_TRUE(std::filesystem::exists(pub.game() / "data" / "readme.txt"));
}

}  // namespace
}  // namespace zu::test
