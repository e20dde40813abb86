// Hashing many entries at once from one read of their part of the archive:
// the same digests and errors as hashing them one by one, whatever the
// entries' order and the scratch memory left by earlier calls, and errors
// for what is gone when the file shrinks after it was opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

std::vector<const GrfEntry*> entries_of(const GrfArchive& archive) {
  std::vector<const GrfEntry*> out;
  for (const auto& [name, entry] : archive.entries) out.push_back(&entry);
  return out;
}

TEST(GrfHashEntries, GiveWhatHashEntryGivesForEveryKindOfEntry) {
  TempDir dir;
  const Bytes big = random_bytes((3 << 20) + 17, 5);
  CraftedArchive a;
  a.add_stored("stored.bin", random_bytes(5000, 1));
  a.add_compressed("packed.bin", Bytes(200000, 'z'));
  a.add_compressed("small.bin", Bytes(300, 7));  // after a larger inflate: a reused buffer must not leak into it
  a.add_stored("longer.txt", bytes_of("0123456789")).real_size = 4;
  a.add_stored("big.bin", big);
  a.add_compressed("big.z", big);
  Bytes stream = zlib(Bytes(70000, 3));
  stream.insert(stream.end(), {1, 2, 3});  // ignored after the end of the stream
  a.add_stored("padded.z", stream).flags = 3;
  a.records.back().real_size = 70000;
  a.add_stored("empty.bin", bytes_of("not zlib")).real_size = 0;
  a.records.back().flags = 3;
  a.add_compressed("damaged.bin", Bytes(5000, 1)).real_size = 9;
  a.add_stored("short.bin", bytes_of("abc")).real_size = 10;
  a.write(dir / "a.grf");

  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  auto made = make_entry("held.bin", bytes_of("held in memory"));  // bytes in memory, not in the file
  ASSERT_TRUE(made.ok());
  archive->entries.insert_or_assign(made->name, *made);

  auto entries = entries_of(*archive);
  GrfHashScratch scratch;
  std::mt19937 shuffle(7);
  for (int round = 0; round < 3; ++round) {
    const auto digests = hash_entries(*archive, entries, scratch);
    ASSERT_EQ(digests.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& name = entries[i]->name;
      const auto one = hash_entry(*archive, name);
      ASSERT_EQ(digests[i].ok(), one.ok()) << name;
      if (one.ok()) {
        EXPECT_EQ(*digests[i], *one) << name;
      } else {
        EXPECT_EQ(digests[i].error().render(), one.error().render()) << name;
      }
    }
    std::shuffle(entries.begin(), entries.end(), shuffle);
    entries.pop_back();
  }
}

TEST(GrfHashEntries, FileShrunkWhileOpenGivesErrorsForWhatIsGone) {
  TempDir dir;
  const Bytes first = random_bytes(64 << 10, 1);
  const Bytes second = random_bytes(64 << 10, 2);
  CraftedArchive a;
  a.add_stored("first.bin", first);
  a.add_stored("second.bin", second);
  a.add_compressed("third.bin", Bytes(100000, 9));
  a.write(dir / "a.grf");
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();

  // Cut inside the second entry, well past a page boundary.
  const GrfEntry* cut = find_entry(*archive, "second.bin");
  ASSERT_NE(cut, nullptr);
  std::filesystem::resize_file(dir / "a.grf", cut->offset + 20000);

  GrfHashScratch scratch;
  const auto entries = entries_of(*archive);  // first, second, third by name
  const auto digests = hash_entries(*archive, entries, scratch);
  ASSERT_EQ(digests.size(), 3u);
  ASSERT_TRUE(digests[0].ok()) << digests[0].error().render();
  EXPECT_EQ(*digests[0], blake3(first));
  for (std::size_t i = 1; i < 3; ++i) {
    ASSERT_FALSE(digests[i].ok()) << entries[i]->name;
    EXPECT_EQ(digests[i].error().render().rfind("read GRF ", 0), 0u) << digests[i].error().render();
  }
}

TEST(GrfGroupEntriesByPlace, GroupsNeighboursInFileOrderWithinTheSpan) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;  // offset, stored size, in the caller's order
    std::uint64_t span;
    std::vector<std::vector<std::size_t>> groups;
  };
  const Case cases[] = {
      {"none", {}, 100, {}},
      {"all within the span, given out of order", {{300, 50}, {100, 50}, {200, 50}}, 300, {{1, 2, 0}}},
      {"a new group where the span would be passed", {{0, 40}, {40, 40}, {80, 40}, {120, 40}}, 100, {{0, 1}, {2, 3}}},
      {"an entry exactly filling the span", {{0, 100}, {100, 1}}, 100, {{0}, {1}}},
      {"an entry larger than the span stands alone", {{0, 10}, {10, 500}, {510, 10}}, 100, {{0}, {1}, {2}}},
  };
  for (const auto& c : cases) {
    std::vector<GrfEntry> entries(c.places.size());
    std::vector<const GrfEntry*> pointers;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i].offset = c.places[i].first;
      entries[i].compressed_size = c.places[i].second;
      pointers.push_back(&entries[i]);
    }
    EXPECT_EQ(group_entries_by_place(pointers, c.span), c.groups) << c.label;
  }
}

}  // namespace
}  // namespace zu::test
