// A whole rewrite killed part-way (a compaction, an atomic write) leaves its
// copy beside the archive, as large as the archive: the next write to that
// archive, whichever way it writes, removes it and leaves a sound archive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

TEST(CutShortCopy, TheNextWriteToTheArchiveRemovesIt) {
  const Bytes added = random_bytes(3000, 5);
  const struct {
    const char* label;
    bool archive_exists;
    std::function<bool(const fs::path&)> write;
    bool has_added;
  } cases[] = {
      {"update, copy-on-write", true,
       [&](const fs::path& p) {
         const GrfNewEntry entry{"data/added.bin", added};
         return update_entries(p, std::span(&entry, 1), false).status.ok();
       },
       true},
      {"update of a missing archive", false,
       [&](const fs::path& p) {
         const GrfNewEntry entry{"data/added.bin", added};
         return update_entries(p, std::span(&entry, 1), false).status.ok();
       },
       true},
      {"put in place", true, [&](const fs::path& p) { return put_entry(p, "data/added.bin", added, false).ok(); },
       true},
      {"put, atomic", true, [&](const fs::path& p) { return put_entry(p, "data/added.bin", added, true).ok(); }, true},
      {"compaction", true, [](const fs::path& p) { return compact_archive(p).ok(); }, false},
      {"create", true, [](const fs::path& p) { return create_empty_archive(p).ok(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const auto path = dir / "data.grf";
    if (c.archive_exists) {
      ASSERT_TRUE(put_entry(path, "data/kept.txt", bytes_of("kept"), false).ok());
    }
    // The copy a killed compaction left: a whole archive's worth, cut short.
    write_file(atomic_temp_path(path), std::string(50'000, 'x'));

    ASSERT_TRUE(c.write(path));
    EXPECT_FALSE(fs::exists(atomic_temp_path(path)));
    const auto archive = open_archive(path);
    ASSERT_TRUE(archive.ok()) << archive.error().render();
    EXPECT_EQ(read_entry(*archive, "data/added.bin").ok(), c.has_added);
  }
}

// Only the copy goes: a folder of its name is not the program's to delete.
TEST(CutShortCopy, AFolderOfItsNameStays) {
  TempDir dir;
  const auto path = dir / "data.grf";
  ASSERT_TRUE(put_entry(path, "a", bytes_of("a"), false).ok());
  fs::create_directory(atomic_temp_path(path));
  ASSERT_TRUE(put_entry(path, "b", bytes_of("b"), false).ok());
  EXPECT_TRUE(fs::is_directory(atomic_temp_path(path)));
}

}  // namespace
}  // namespace zu::test
