/*
 * Checks the path rules for writing into the game folder. sanitize_relative_path turns a manifest
 * path into backslash-separated text or refuses it. resolve_in_game_dir joins that text below a
 * game folder, creates the parent folders, and refuses a result that leaves the folder through a
 * symbolic link. join_url and sanitize_download_name map one download name to a URL and to a
 * staging name. Errors render as a reason followed by the offending path.
 */
#include "zu/paths.h"

#include <gtest/gtest.h>

#include "support/file_links.h"
#include "support/temp_dir.h"

namespace zu {
namespace {

TEST(SanitizeRelativePath, AcceptsRelativeTextsAndRefusesAbsoluteOrClimbingOnes) {
  struct Case {
    std::string_view input;
    std::string_view result;  // the sanitised text, or the error message
    bool ok;
  };
  // Separators become backslashes, but "." and empty components are kept as written. Only a
  // component of exactly ".." climbs, so "a..b" and "..c" pass.
  const Case cases[] = {
      {"data/texture/a.bmp", "data\\texture\\a.bmp", true},
      {"./data/a.txt", ".\\data\\a.txt", true},
      {"data//x/./y.txt", "data\\\\x\\.\\y.txt", true},
      {"a..b/..c/.d", "a..b\\..c\\.d", true},
      {"console.txt/com10/lpt0/nul_/auxiliary", "console.txt\\com10\\lpt0\\nul_\\auxiliary", true},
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
      // What a Windows file system would misread.
      {std::string_view("x.txt\0ignored", 13), "NUL byte not allowed in path: x.txt\\0ignored", false},
      {"", "empty path not allowed", false},
      {"sub/", "path ends with a separator: sub\\", false},
      {"CON", "device name not allowed in path: CON", false},
      {"data/con.txt", "device name not allowed in path: data\\con.txt", false},
      {"Aux .log", "device name not allowed in path: Aux .log", false},
      {"prn/a", "device name not allowed in path: prn\\a", false},
      {"nul.tar.gz", "device name not allowed in path: nul.tar.gz", false},
      {"COM1", "device name not allowed in path: COM1", false},
      {"lpt9.bin", "device name not allowed in path: lpt9.bin", false},
      {"com\xC2\xB9", "device name not allowed in path: com\xC2\xB9", false},
      {"data/a.txt:stream", "colon not allowed in path: data\\a.txt:stream", false},
      {"data:x/a", "colon not allowed in path: data:x\\a", false},
      {"data./a.txt", "name ending in a dot or a space not allowed in path: data.\\a.txt", false},
      {"data/a.txt ", "name ending in a dot or a space not allowed in path: data\\a.txt ", false},
      {"d..", "name ending in a dot or a space not allowed in path: d..", false},
      // The first offending component decides.
      {"con/../x", "device name not allowed in path: con\\..\\x", false},
      {"../con", "path traversal not allowed: ..\\con", false},
  };
  // A device name is refused regardless of case when it is the whole component or the part before
  // its first dot, with trailing spaces ignored, as in "Aux .log". Longer names such as
  // "console.txt", "com10", "lpt0" or "nul_" pass, while "COM1" and "lpt9.bin" do not.
  for (const auto& c : cases) {
    auto got = sanitize_relative_path(c.input);
    // ASSERT ends the loop on a wrong ok flag, so error() is never read from a success and the
    // value is never read from a failure.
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
  // A game folder given relative to the working folder, not there yet.
  const auto cwd = std::filesystem::current_path();
  // The working folder is restored before the ASSERT below; a failing ASSERT returns at once and
  // would otherwise leave the game folder current.
  std::filesystem::current_path(game.path());
  auto relative = resolve_in_game_dir("fresh", "a/b.txt");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(relative.ok()) << relative.error().render();
  EXPECT_TRUE(std::filesystem::is_directory(game / "fresh" / "a"));
  // No name on disk ever holds a backslash.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game.path())) {
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos);
  }
}

TEST(ResolveInGameDir, RefusesAPathThatEscapesThroughASymbolicLink) {
  test::TempDir game;
  test::TempDir outside;
  ZU_MAKE_SYMLINK_OR_SKIP(outside.path(), game / "link");
  // The link leads outside, so the path is refused even though the folders below the link do not
  // exist yet. The message quotes the input text with its forward slashes.
  auto got = resolve_in_game_dir(game.path(), "link/sub/evil.txt");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().render(), "resolved path escapes game directory: link/sub/evil.txt");
  // A link that stays inside the game folder is fine.
  std::filesystem::create_directory(game / "inside");
  ZU_MAKE_SYMLINK_OR_SKIP(game / "inside", game / "alias");
  EXPECT_TRUE(resolve_in_game_dir(game.path(), "alias/ok.txt").ok());
}

TEST(ResolveInGameDir, RefusesALinkLeadingOutBeforeCreatingAnyFolder) {
  test::TempDir game;
  test::TempDir outside;
  ZU_MAKE_SYMLINK_OR_SKIP(outside.path(), game / "link");
  auto got = resolve_in_game_dir(game.path(), "link/deep/er/evil.txt");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().render(), "resolved path escapes game directory: link/deep/er/evil.txt");
  // The check must come before any folder is made, or "deep" and "er" would already exist in the
  // outside folder.
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  // A dangling link cannot be shown to stay inside.
  ZU_MAKE_SYMLINK_OR_SKIP(outside / "gone", game / "dangling");
  // A link whose target is missing cannot be followed to a place inside, so the path is refused,
  // and the attempt does not create the target.
  EXPECT_FALSE(resolve_in_game_dir(game.path(), "dangling/x/y.txt").ok());
  EXPECT_FALSE(std::filesystem::exists(outside / "gone"));
}

TEST(ResolveInGameDir, PassesSanitizeErrorsThrough) {
  test::TempDir game;
  EXPECT_EQ(resolve_in_game_dir(game.path(), "../x").error().render(), "path traversal not allowed: ..\\x");
  // Resolution sanitises first, so these refusals carry the sanitiser's wording and backslashes.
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

// A bundle or raw name names one file below the base URL and the same file
// below the work folder, whatever leading slashes it carries.
TEST(DownloadName, LeadingSlashesNameTheSameFileForTheUrlAndTheStagingName) {
  struct Case {
    std::string_view name, url, staged;  // staged: the sanitised name or the error
    bool ok;
  };
  // Leading slashes are dropped before sanitising, and a full URL stages under its path without
  // its query or fragment. "/" leaves nothing, and "/../x" is refused for staging even though
  // join_url still builds its URL.
  const Case cases[] = {
      {"bundles/a.zpk", "https://cdn.test/p/bundles/a.zpk", "bundles\\a.zpk", true},
      {"/bundles/a.zpk", "https://cdn.test/p/bundles/a.zpk", "bundles\\a.zpk", true},
      {"///raw/b c.bin", "https://cdn.test/p/raw/b%20c.bin", "raw\\b c.bin", true},
      {"https://mirror.test/raw/x.bin?sig=1#f", "https://mirror.test/raw/x.bin?sig=1#f", "raw\\x.bin", true},
      {"/", "https://cdn.test/p/", "empty path not allowed", false},
      {"/../x", "https://cdn.test/p/../x", "path traversal not allowed: ..\\x", false},
      {"/c:/x", "https://cdn.test/p/c%3A/x", "absolute paths not allowed: c:\\x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_url("https://cdn.test/p/", c.name), c.url) << c.name;
    auto staged = sanitize_download_name(c.name);
    ASSERT_EQ(staged.ok(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *staged : staged.error().render(), c.staged) << c.name;
  }
}

}  // namespace
}  // namespace zu
