/*
 * Checks the file work around a self-update: the names of the .new download and the .old copy
 * beside the executable, deleting that .old copy, and putting it back when an update was cut
 * short. Each test builds real files in a temporary folder, then checks that only the expected
 * path changed and that nothing with a similar name was touched.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "support/file_links.h"
#include "support/temp_dir.h"
#include "zu/self_update.h"

namespace zu {
namespace {

namespace fs = std::filesystem;

TEST(SwapPaths, ReplaceTheExtension) {
  const struct {
    fs::path exe;
    fs::path fresh;
    fs::path old;
  } cases[] = {
      {"dir/launcher.exe", "dir/launcher.exe.new", "dir/launcher.exe.old"},
      {"dir/Cobalt Reach.v2.exe", "dir/Cobalt Reach.v2.exe.new", "dir/Cobalt Reach.v2.exe.old"},
      {"dir/zupatcher", "dir/zupatcher.exe.new", "dir/zupatcher.exe.old"},
      {"launcher.exe", "launcher.exe.new", "launcher.exe.old"},
  };
  // The last extension is replaced by .exe.new or .exe.old. A name already ending in .exe
  // therefore looks appended to, and a name without an extension gains .exe.
  for (const auto& c : cases) {
    EXPECT_EQ(new_executable_path(c.exe), c.fresh);
    EXPECT_EQ(old_executable_path(c.exe), c.old);
  }
}

TEST(RemoveSelfUpdateLeftover, DeletesOnlyTheOldExecutableFile) {
  test::TempDir dir;
  test::write_file(dir / "Launcher.exe", "running");
  test::write_file(dir / "Launcher.exe.old", "previous");
  test::write_file(dir / "Launcher.old", "unrelated");
  test::write_file(dir / "Launcher.exe.new", "unrelated");
  // Only the exact .exe.old is deleted; Launcher.old and the .new download share part of the name
  // and stay.
  remove_self_update_leftover(dir / "Launcher.exe");
  EXPECT_FALSE(fs::exists(dir / "Launcher.exe.old"));
  EXPECT_EQ(test::read_file(dir / "Launcher.exe"), "running");
  EXPECT_TRUE(fs::exists(dir / "Launcher.old"));
  EXPECT_TRUE(fs::exists(dir / "Launcher.exe.new"));

  remove_self_update_leftover(dir / "Launcher.exe");  // nothing left: no effect, no failure
  // A folder that does not exist causes no failure either.
  remove_self_update_leftover(dir / "missing" / "Launcher.exe");
}

// Only an empty launcher path with a moved-aside file is repaired; a launcher
// in place, a folder or a link of the old name, or nothing aside stay as
// they are.
TEST(RestoreInterruptedSelfUpdate, PutsTheOldFileBackOnlyWhenThePathIsEmpty) {
  const struct {
    const char* label;
    bool launcher;
    const char* old_kind;  // "file", "folder" or ""
    bool restored;
  } cases[] = {
      {"launcher in place", true, "file", false},
      {"path empty, old file aside", false, "file", true},
      {"path empty, old name a folder", false, "folder", false},
      {"path empty, nothing aside", false, "", false},
  };
  // Each case gets its own temporary folder, so files from one case cannot decide another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const auto exe = dir / "Launcher.exe";
    if (c.launcher) test::write_file(exe, "running");
    if (std::string_view(c.old_kind) == "file") test::write_file(dir / "Launcher.exe.old", "previous");
    if (std::string_view(c.old_kind) == "folder") fs::create_directories(dir / "Launcher.exe.old");
    test::write_file(dir / "Launcher.exe.new", "unchecked download");
    EXPECT_EQ(restore_interrupted_self_update(exe), c.restored);
    // nullptr means no launcher is expected at the path afterwards.
    const char* expected = c.launcher ? "running" : (c.restored ? "previous" : nullptr);
    if (expected != nullptr) {
      EXPECT_EQ(test::read_file(exe), expected);
    } else {
      EXPECT_FALSE(fs::exists(exe));
    }
    EXPECT_EQ(test::read_file(dir / "Launcher.exe.new"), "unchecked download");
  }
}

TEST(RemoveSelfUpdateLeftover, LeavesFoldersOfThatNameAlone) {
  test::TempDir dir;
  fs::create_directories(dir / "Empty.exe.old");
  fs::create_directories(dir / "Full.exe.old");
  test::write_file(dir / "Full.exe.old" / "inside", "kept");
  // An empty folder and a folder holding a file both survive: removal leaves directories of that
  // name alone.
  remove_self_update_leftover(dir / "Empty.exe");
  remove_self_update_leftover(dir / "Full.exe");
  EXPECT_TRUE(fs::is_directory(dir / "Empty.exe.old"));
  EXPECT_EQ(test::read_file(dir / "Full.exe.old" / "inside"), "kept");
}

TEST(RemoveSelfUpdateLeftover, DeletesALinkNotItsTarget) {
  test::TempDir dir;
  test::write_file(dir / "target", "kept");
  ZU_MAKE_SYMLINK_OR_SKIP(dir / "target", dir / "L.exe.old");
  remove_self_update_leftover(dir / "L.exe");
  // symlink_status looks at the link itself, so a remaining dangling link would still count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "L.exe.old")));
  EXPECT_EQ(test::read_file(dir / "target"), "kept");
}

}  // namespace
}  // namespace zu
