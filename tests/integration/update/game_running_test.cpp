// An update refuses to start while the game runs from the folder: its files
// are held, and replacing some of them while others stay open would leave a
// client that matches no release. Here the "game" is a copy of a system
// program in the game folder, so that no other process (such as another test
// of this program running beside it) runs from the same file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "publication.h"
#include "zu/runner.h"

namespace zu::test {
namespace {

TEST(GameRunning, TheUpdateWaitsUntilTheGameIsClosed) {
  Publication pub;
  pub.add({"data/readme.txt", "hola", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
  pub.publish(3);
  std::filesystem::create_directories(pub.game());
  const std::filesystem::path exe = pub.game() / "game.bin";
  std::filesystem::copy_file("/bin/sleep", exe);
  UpdateInputs inputs = pub.inputs(false);
  inputs.game_programs = {exe};

  // The pipe's write end closes on exec: reading its end of file means the
  // child runs the game's file, not this test's any more.
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t game = ::fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    const std::string path = exe.string();
    char* const argv[] = {const_cast<char*>("game.bin"), const_cast<char*>("60"), nullptr};
    ::execv(path.c_str(), argv);
    ::_exit(127);
  }
  ::close(started[1]);
  char ignored;
  (void)::read(started[0], &ignored, 1);
  ::close(started[0]);
  RecordingSink sink;
  const auto refused = run_update(inputs, sink);
  ::kill(game, SIGKILL);
  ::waitpid(game, nullptr, 0);

  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::in_use);
  EXPECT_EQ(refused.error().render(),
            "game running, close it first: " + exe.filename().string() + " (pid " + std::to_string(game) + ")");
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
