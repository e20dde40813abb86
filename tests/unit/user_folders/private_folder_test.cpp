// The work folder's rules: created for the current user alone, and refused
// when a link or another account stands anywhere in the program's part of it.
#include "zu/platform/private_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/file_links.h"
#include "support/temp_dir.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;

// Each case pairs facts about one path with the verdict for user id 1000. The table shows that a
// link is refused even when it leads to a folder, and that ownership is judged before the mode, so
// an open folder of another user is foreign rather than needing tightening. Only mode 0700 or an
// unknown owner and mode counts as usable.
TEST(JudgeOwnFolder, OnlyAFolderOfTheCurrentUserReachedWithoutALinkIsUsed) {
  constexpr std::uint32_t me = 1000;
  struct Case {
    const char* name;
    FolderFacts facts;
    FolderVerdict verdict;
  };
  // Going by the cases, the facts are given in this order: link flag, folder flag, owner id and
  // permission bits.
  const Case cases[] = {
      {"own and closed", {false, true, me, 0700U}, FolderVerdict::usable},
      {"own, others may enter", {false, true, me, 0755U}, FolderVerdict::tighten},
      {"own, group may write", {false, true, me, 0770U}, FolderVerdict::tighten},
      {"another user's", {false, true, 1001U, 0700U}, FolderVerdict::foreign_owner},
      {"another user's, open", {false, true, 0U, 01777U}, FolderVerdict::foreign_owner},
      {"a link", {true, false, me, 0777U}, FolderVerdict::link},
      {"a link to a folder (Windows junction)", {true, true, std::nullopt, std::nullopt}, FolderVerdict::link},
      {"a file", {false, false, me, 0600U}, FolderVerdict::not_a_folder},
      {"Windows: owner and mode unknown", {false, true, std::nullopt, std::nullopt}, FolderVerdict::usable},
  };
  // The case name is streamed into a failed expectation, so the report names the row that broke.
  for (const auto& c : cases) EXPECT_EQ(judge_own_folder(c.facts, me), c.verdict) << c.name;
}

#ifndef _WIN32
// lstat reports on a link itself rather than on its target. Masking with 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file type, so the result compares
// directly with 0700. If lstat fails, the failure is recorded and the zeroed struct yields 0.
std::uint32_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777U;
}
#endif

TEST(MakePrivateFolder, CreatesEveryMissingComponentForTheUserAlone) {
  test::TempDir dir;
  const auto folder = dir / "cache" / "zupatcher" / "srv";
  // In these tests the last two components, zupatcher and srv, are the program's part that is
  // checked. A successful call returns no refusal.
  ASSERT_EQ(make_private_folder(folder, 2), std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  // Every component the call created, including the intermediate cache folder, has mode 0700, not
  // only the last one.
  for (const auto& made : {dir / "cache", dir / "cache" / "zupatcher", folder}) EXPECT_EQ(mode_of(made), 0700U) << made;
  // A folder of the program's that others could enter is closed again.
  fs::permissions(folder, fs::perms::all);
  // perms::all has just opened the existing folder to 0777, so this second call must tighten it
  // back rather than accept it as it stands.
  ASSERT_EQ(make_private_folder(folder, 2), std::nullopt);
  EXPECT_EQ(mode_of(folder), 0700U);
#endif
}

TEST(MakePrivateFolder, ALinkInTheProgramsPartIsRefusedAndNothingIsMadeThroughIt) {
  test::TempDir dir;
  fs::create_directories(dir / "victim");
  fs::create_directories(dir / "cache");
  // zupatcher becomes a link to victim, so anything created through it would land inside victim.
  ZU_MAKE_SYMLINK_OR_SKIP(dir / "victim", dir / "cache" / "zupatcher");
  const auto refused = make_private_folder(dir / "cache" / "zupatcher" / "srv", 2);
  ASSERT_TRUE(refused.has_value());
  // The refusal names the component that is a link, not the full path that was asked for.
  EXPECT_EQ(refused->component, dir / "cache" / "zupatcher");
  EXPECT_EQ(refused->reason, "is a link");
  // victim staying empty shows that the refusal came before anything was created through the link.
  EXPECT_TRUE(fs::is_empty(dir / "victim"));

  // The last component as a link to an existing folder: refused as well.
  fs::create_directories(dir / "base" / "zupatcher");
  ZU_MAKE_SYMLINK_OR_SKIP(dir / "victim", dir / "base" / "zupatcher" / "srv");
  EXPECT_TRUE(make_private_folder(dir / "base" / "zupatcher" / "srv", 2).has_value());
}

// The user's own base may be a link (a cache moved to another disk); the
// program's part below it is still checked.
TEST(MakePrivateFolder, ABaseFolderThatIsALinkIsTheUsersChoice) {
  test::TempDir dir;
  fs::create_directories(dir / "elsewhere");
  // The base cache is a link to elsewhere; it is followed, and the program's folders appear under
  // the link's target.
  ZU_MAKE_SYMLINK_OR_SKIP(dir / "elsewhere", dir / "cache");
  ASSERT_EQ(make_private_folder(dir / "cache" / "zupatcher" / "srv", 2), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir / "elsewhere" / "zupatcher" / "srv"));
}

TEST(MakePrivateFolder, AFileInThePlaceOfAFolderIsRefused) {
  test::TempDir dir;
  fs::create_directories(dir / "cache");
  // A regular file stands where the zupatcher folder should be.
  test::write_file(dir / "cache" / "zupatcher", "x");
  const auto refused = make_private_folder(dir / "cache" / "zupatcher" / "srv", 2);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "is not a folder");
}

#ifndef _WIN32
// Another account made the folder first (the shared temporary folder's
// attack): as root, a folder handed to another user id stands for it.
TEST(MakePrivateFolder, AFolderOfAnotherUserIsRefused) {
  // Only root can hand a folder to another user id, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user id";
  test::TempDir dir;
  const auto theirs = dir / "cache" / "zupatcher";
  fs::create_directories(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
  // The folder is opened to everyone, so only its owner can be the reason for the refusal, and the
  // foreign uid appears in the reason text.
  fs::permissions(theirs, fs::perms::all);
  const auto refused = make_private_folder(theirs / "srv", 2);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->component, theirs);
  EXPECT_EQ(refused->reason, "belongs to another user (uid 4242)");
  // Nothing was created inside the foreign folder.
  EXPECT_FALSE(fs::exists(theirs / "srv"));
}

TEST(IsOwnPlainFile, OnlyAPlainFileOfTheUserWithOneName) {
  test::TempDir dir;
  test::write_file(dir / "mine", "x");
  std::error_code ec;
  bool own = false;
  {
    auto file = File::open(dir / "mine", OpenMode::read_write_no_link, ec);
    ASSERT_FALSE(ec);
    // A false return from is_own_plain_file means the check ran, and its answer is written into
    // own.
    ASSERT_FALSE(is_own_plain_file(file, own));
    EXPECT_TRUE(own);
  }
  // A second hard link gives the same file two names, so it no longer passes the check even though
  // it is still the user's.
  fs::create_hard_link(dir / "mine", dir / "second name");
  {
    auto file = File::open(dir / "mine", OpenMode::read_write_no_link, ec);
    ASSERT_FALSE(is_own_plain_file(file, own));
    EXPECT_FALSE(own);
  }
  fs::create_symlink(dir / "mine", dir / "link");
  (void)File::open(dir / "link", OpenMode::read_write_no_link, ec);
  // Opening through a symbolic link in this mode fails with the too-many-link-levels error instead
  // of reaching the target.
  EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
  // Giving a file to uid 4242 needs root, so this case runs only when the test runs as root.
  if (::geteuid() == 0) {
    test::write_file(dir / "theirs", "y");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 4242, 4242), 0);
    auto file = File::open(dir / "theirs", OpenMode::read_write_no_link, ec);
    ASSERT_FALSE(is_own_plain_file(file, own));
    EXPECT_FALSE(own);
  }
}
#endif

}  // namespace
}  // namespace zu::platform
