// Several entries in one rewrite: the same file as putting them one by one,
// and on a failure the entries before it are kept.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

struct Put {
  std::string name;
  Bytes content;
};

std::vector<Put> random_puts(std::mt19937& rng) {
  static const char* names[] = {"data/a.txt", "DATA\\A.TXT",    "data/b.bin",           "Data/B.bin",
                                "c",          "texture\\x.bmp", "\xCE\xA3\xCE\xA3.txt", "zz/last"};
  std::vector<Put> puts;
  for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) {
    Put p{names[rng() % std::size(names)], {}};
    switch (rng() % 4) {
      case 0: break;  // empty content
      case 1: p.content = Bytes(rng() % 5000, 'z'); break;
      default: p.content = random_bytes(rng() % 5000, rng()); break;
    }
    puts.push_back(std::move(p));
  }
  return puts;
}

std::vector<GrfNewEntry> views_of(const std::vector<Put>& puts) {
  std::vector<GrfNewEntry> views;
  for (const auto& p : puts) views.push_back({p.name, p.content});
  return views;
}

TEST(GrfPutEntries, SameFileAsOneByOne) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round) {
    const bool atomic = round % 2 == 1;
    TempDir one_by_one;
    TempDir batch;
    if (round % 4 >= 2) {  // start from an archive made elsewhere
      CraftedArchive start;
      start.add_stored("Data\\A.TXT", random_bytes(700, rng()));
      start.add_compressed("old/kept.bin", Bytes(3000, 'k'));
      start.add_stored("old/empty", {});
      start.write(one_by_one / "data.grf");
      start.write(batch / "data.grf");
    }
    const auto puts = random_puts(rng);
    for (const auto& p : puts) ASSERT_TRUE(put_entry(one_by_one / "data.grf", p.name, p.content, atomic).ok());
    const auto views = views_of(puts);
    const auto result = put_entries(batch / "data.grf", views, atomic);
    ASSERT_TRUE(result.status.ok()) << result.status.error().render();
    EXPECT_EQ(result.applied, puts.size());
    ASSERT_EQ(read_bytes(batch / "data.grf"), read_bytes(one_by_one / "data.grf")) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(batch / "data.grf.tmp"));
  }
}

TEST(GrfPutEntries, NothingToPutWritesNothing) {
  TempDir dir;
  const auto result = put_entries(dir / "data.grf", {}, false);
  EXPECT_TRUE(result.status.ok());
  EXPECT_EQ(result.applied, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf"));
}

TEST(GrfPutEntries, ArchiveThatCannotBeOpenedAppliesNothing) {
  TempDir dir;
  write_file(dir / "data.grf", "not an archive but long enough to have a header and a trailer.....");
  // The puts outlive the views of them that put_entries reads.
  const std::vector<Put> puts{{"a", bytes_of("a")}};
  const auto views = views_of(puts);
  const auto result = put_entries(dir / "data.grf", views, false);
  EXPECT_EQ(result.applied, 0u);
  ASSERT_FALSE(result.status.ok());
  EXPECT_EQ(result.status.error().render(), "invalid GRF signature");
  EXPECT_EQ(read_file(dir / "data.grf"), "not an archive but long enough to have a header and a trailer.....");
}

// An archive whose one entry fills the data area up to 8 KiB below the
// 32-bit limit (a sparse file: the entry's bytes are a hole of zeros).
constexpr std::uint32_t big_entry = 0xFFFFE000;

void write_nearly_full_archive(const std::filesystem::path& path) {
  CraftedArchive a;
  a.records.push_back({"big", big_entry, big_entry, big_entry, 1, 46});
  const Bytes bytes = a.build();  // header, table, trailer with the table offset of an empty data area
  Bytes head(bytes.begin(), bytes.begin() + 46);
  const std::uint32_t table_offset = 46 + big_entry;
  for (int i = 0; i < 4; ++i)
    head[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(table_offset >> (8 * i));
  Bytes tail(bytes.begin() + 46, bytes.end());
  for (int i = 0; i < 4; ++i) {
    tail[tail.size() - 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(table_offset >> (8 * i));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out.seekp(table_offset);
  out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  ASSERT_TRUE(out.good());
}

TEST(GrfPutEntries, EntriesBeforeAFailureAreWritten) {
  TempDir batch;
  TempDir one_by_one;
  write_nearly_full_archive(batch / "data.grf");
  write_nearly_full_archive(one_by_one / "data.grf");
  ASSERT_TRUE(open_archive(batch / "data.grf").ok());

  const std::vector<Put> puts = {{"zz1", bytes_of("fits")}, {"zz2", random_bytes(10000, 1)}, {"zz3", bytes_of("x")}};
  const auto views = views_of(puts);
  const auto result = put_entries(batch / "data.grf", views, false);
  EXPECT_EQ(result.applied, 1u);
  ASSERT_FALSE(result.status.ok());
  EXPECT_EQ(result.status.error().render(), "GRF archive too large");

  ASSERT_TRUE(put_entry(one_by_one / "data.grf", "zz1", puts[0].content, false).ok());
  const auto second = put_entry(one_by_one / "data.grf", "zz2", puts[1].content, false);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().render(), "GRF archive too large");

  const auto archive = open_archive(batch / "data.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_EQ(archive->entries.size(), 2u);
  EXPECT_EQ(read_entry(*archive, "zz1").value(), bytes_of("fits"));
  // Both files hold the same table (the data area is the same hole plus "fits").
  const auto size = std::filesystem::file_size(batch / "data.grf");
  ASSERT_EQ(size, std::filesystem::file_size(one_by_one / "data.grf"));
  auto tail_of = [&](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    in.seekg(46 + big_entry);
    Bytes tail(static_cast<std::size_t>(size - 46 - big_entry));
    in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    return tail;
  };
  EXPECT_EQ(tail_of(batch / "data.grf"), tail_of(one_by_one / "data.grf"));
}

// Entries made ahead (as the update's stage makes them while later bundles
// arrive): an entry whose making failed stops the batch there, like a put
// that fails, and the entries before it are written.
TEST(GrfPutMadeEntries, AnEntryThatCouldNotBeMadeStopsTheBatchThere) {
  TempDir dir;
  std::vector<Result<GrfEntry>> made;
  made.push_back(make_entry("Data\\First.txt", bytes_of("first")));
  made.push_back(Error("out of memory"));
  made.push_back(make_entry("data/third.txt", bytes_of("third")));
  const auto result = put_made_entries(dir / "data.grf", std::move(made), false);
  EXPECT_EQ(result.applied, 1u);
  ASSERT_FALSE(result.status.ok());
  EXPECT_EQ(result.status.error().render(), "out of memory");

  TempDir one_by_one;
  ASSERT_TRUE(put_entry(one_by_one / "data.grf", "Data\\First.txt", bytes_of("first"), false).ok());
  EXPECT_EQ(read_bytes(dir / "data.grf"), read_bytes(one_by_one / "data.grf"));
}

}  // namespace
}  // namespace zu::test
