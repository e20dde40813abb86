/*
 * Checks remove_self_update_leftover. It deletes the file named after the given executable with
 * .old added, putting .exe in place when the name has no extension, and it leaves alone other
 * files, a folder of that name and a missing leftover, without reporting anything.
 */
#include <gtest/gtest.h>

#include "startup/startup.h"
#include "support/temp_dir.h"

namespace zu::app {
namespace {

TEST(SelfUpdateLeftover, RemovesTheOldExecutableFileOnly) {
  test::TempDir dir;
  test::write_file(dir / "Launcher.exe", "new");
  test::write_file(dir / "Launcher.exe.old", "old");
  // Launcher.old only shares the stem, so it must survive.
  test::write_file(dir / "Launcher.old", "unrelated");
  remove_self_update_leftover(dir / "Launcher.exe");
  EXPECT_FALSE(std::filesystem::exists(dir / "Launcher.exe.old"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Launcher.old"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Launcher.exe"));
}

TEST(SelfUpdateLeftover, AFolderOfThatNameStaysAndNothingIsReported) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "X.exe.old" / "inside");
  remove_self_update_leftover(dir / "X.exe");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "X.exe.old" / "inside"));
  // No leftover at all: nothing happens.
  remove_self_update_leftover(dir / "Y.exe");
  // An executable without an extension gets ".exe.old" appended.
  test::write_file(dir / "zupatcher.exe.old", "old");
  // The path has no extension, yet zupatcher.exe.old is the file removed.
  remove_self_update_leftover(dir / "zupatcher");
  EXPECT_FALSE(std::filesystem::exists(dir / "zupatcher.exe.old"));
}

}  // namespace
}  // namespace zu::app
