/*
 * Checks create_unique_file: each call opens a new file in the given folder, named from the stem,
 * a dot, a 16-character unique part and the suffix, with no name repeated over twenty calls, while
 * a missing folder gives an error and no open file. The link test checks create_new, which refuses
 * a path a symbolic link already occupies.
 */
#include "zu/platform/unique_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "support/file_links.h"
#include "support/temp_dir.h"

namespace zu::platform {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(UniqueFile, MakesNewEmptyFilesUnderDistinctNamesOfTheGivenShape) {
  test::TempDir dir;
  std::set<std::filesystem::path> seen;
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    auto made = create_unique_file(dir.path(), "a.dll", ".zupatch_tmp", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(made.file.is_open());
    const auto name = made.path.filename().string();
    EXPECT_EQ(name.rfind("a.dll.", 0), 0U) << name;
    // For "a.dll" and ".zupatch_tmp" that is 6 + 16 + 12 = 34 characters.
    EXPECT_EQ(name.size(), std::string("a.dll.").size() + 16 + std::string(".zupatch_tmp").size()) << name;
    EXPECT_EQ(made.path.parent_path(), dir.path());
    // insert returns false for a path already in the set, so any reuse among the twenty names
    // fails here.
    EXPECT_TRUE(seen.insert(made.path).second) << "name reused: " << name;
  }
}

// A link planted at whatever name comes up is never written through: the
// creation is exclusive, so the file the link names keeps its bytes.
TEST(UniqueFile, NeverWritesThroughALinkInTheFolder) {
  test::TempDir dir;
  const auto victim = dir / "victim.txt";
  std::ofstream(victim) << "keep";
  std::error_code ec;
  auto made = create_unique_file(dir.path(), "x", ".tmp", ec);
  ASSERT_FALSE(ec);
  (void)made.file.close();
  std::filesystem::remove(made.path);
  ZU_MAKE_SYMLINK_OR_SKIP(victim, made.path);
  // create_new must fail with file_exists instead of following the link and writing into
  // victim.txt.
  auto reopened = File::open(made.path, OpenMode::create_new, ec);
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(read_text(victim), "keep");
}

TEST(UniqueFile, AMissingFolderIsAnError) {
  test::TempDir dir;
  std::error_code ec;
  auto made = create_unique_file(dir / "missing", "x", ".tmp", ec);
  EXPECT_TRUE(ec);
  EXPECT_FALSE(made.file.is_open());
}

}  // namespace
}  // namespace zu::platform
