#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "zu/paths.h"

namespace zu {
namespace {

TEST(SanitizeRelativePath, AcceptsRelativeTextsAndRefusesAbsoluteOrClimbingOnes) {
  struct Case {
    std::string_view input;
    std::string_view result;  // the sanitised text, or the error message
    bool ok;
  };
  const Case cases[] = {
      {"data/texture/a.bmp", "data\\texture\\a.bmp", true},
      {"./data/a.txt", ".\\data\\a.txt", true},
      {"data//x/./y.txt", "data\\\\x\\.\\y.txt", true},
      {"", "", true},
      {"a..b/..c/d..", "a..b\\..c\\d..", true},
      {"/etc/passwd", "absolute paths not allowed: \\etc\\passwd", false},
      {"\\data\\a.txt", "absolute paths not allowed: \\data\\a.txt", false},
      {"C:\\Windows\\x.dll", "absolute paths not allowed: C:\\Windows\\x.dll", false},
      {"c:relative.txt", "absolute paths not allowed: c:relative.txt", false},
      {"\\\\server\\share\\x", "absolute paths not allowed: \\\\server\\share\\x", false},
      {"//?/C:/x", "absolute paths not allowed: \\\\?\\C:\\x", false},
      {"\\\\.\\COM1", "absolute paths not allowed: \\\\.\\COM1", false},
      {"../secret.txt", "path traversal not allowed: ..\\secret.txt", false},
      {"data/../../x", "path traversal not allowed: data\\..\\..\\x", false},
      {"data\\..", "path traversal not allowed: data\\..", false},
  };
  for (const auto& c : cases) {
    auto got = sanitize_relative_path(c.input);
    ASSERT_EQ(got.ok(), c.ok) << c.input;
    EXPECT_EQ(c.ok ? *got : got.error().render(), c.result) << c.input;
  }
}

TEST(NativeRelativePath, TurnsBackslashesIntoSeparators) {
  EXPECT_EQ(native_relative_path("data\\texture\\a.bmp"), std::filesystem::path("data") / "texture" / "a.bmp");
}

TEST(ResolveInGameDir, CreatesParentsAndReturnsTheJoinedPath) {
  test::TempDir game;
  auto got = resolve_in_game_dir(game.path(), "new/dir/file.txt");
  ASSERT_TRUE(got.ok()) << got.error().render();
  EXPECT_EQ(*got, game.path() / "new" / "dir" / "file.txt");
  EXPECT_TRUE(std::filesystem::is_directory(game / "new" / "dir"));
  EXPECT_FALSE(std::filesystem::exists(*got));
  // No name on disk ever holds a backslash.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game.path())) {
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos);
  }
}

TEST(ResolveInGameDir, RefusesAPathThatEscapesThroughASymbolicLink) {
  test::TempDir game;
  test::TempDir outside;
  std::filesystem::create_directory_symlink(outside.path(), game / "link");
  auto got = resolve_in_game_dir(game.path(), "link/sub/evil.txt");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().render(), "resolved path escapes game directory: link/sub/evil.txt");
  // A link that stays inside the game folder is fine.
  std::filesystem::create_directory(game / "inside");
  std::filesystem::create_directory_symlink(game / "inside", game / "alias");
  EXPECT_TRUE(resolve_in_game_dir(game.path(), "alias/ok.txt").ok());
}

TEST(ResolveInGameDir, PassesSanitizeErrorsThrough) {
  test::TempDir game;
  EXPECT_EQ(resolve_in_game_dir(game.path(), "../x").error().render(), "path traversal not allowed: ..\\x");
  EXPECT_EQ(resolve_in_game_dir(game.path(), "/x").error().render(), "absolute paths not allowed: \\x");
}

TEST(JoinUrl, JoinsWithOneSlashAndPercentEncodes) {
  struct Case {
    std::string_view base, path, want;
  };
  const Case cases[] = {
      {"https://cdn.test/patch/", "/bundles/a.zpk", "https://cdn.test/patch/bundles/a.zpk"},
      {"https://cdn.test/patch///", "//x", "https://cdn.test/patch/x"},
      {"https://cdn.test", "my file.txt", "https://cdn.test/my%20file.txt"},
      {"https://cdn.test", "a\xC3\xB1o.txt", "https://cdn.test/a%C3%B1o.txt"},
      {"https://cdn.test", "A-z_0.9~/x?y#z", "https://cdn.test/A-z_0.9~/x%3Fy%23z"},
      {"https://cdn.test", "https://other.test/x y", "https://other.test/x y"},
      {"https://cdn.test", "http://other.test/x", "http://other.test/x"},
      {"https://cdn.test", "HTTPS://other.test/x", "https://cdn.test/HTTPS%3A//other.test/x"},
      {"https://cdn.test", "data\\a.txt", "https://cdn.test/data%5Ca.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_url(c.base, c.path), c.want) << c.path;
}

}  // namespace
}  // namespace zu
