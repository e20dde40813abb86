// Writing archives: the exact bytes of the layout, new entries, and what a
// put keeps, drops and reports.
#include <gtest/gtest.h>

#include "grf/src/zlib_codec.h"
#include "grf_fixture.h"
#include "support/file_links.h"
#include "support/system_error_text.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

// Collects every piece the inflater hands over into one buffer; a stream that fails to inflate
// adds a test failure and returns only the bytes produced before that.
Bytes inflate_all(ByteView stream) {
  Bytes out;
  auto status = grf_zlib::inflate(stream, [&](ByteView piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  EXPECT_TRUE(status.ok()) << status.error().render();
  return out;
}

// The table records of a written file, placeholders included.
std::vector<RawRecord> table_of(const Bytes& file) {
  // The table offset sits at byte 20 of the header, and the table runs from there up to the 8-byte
  // trailer that ends the file.
  const std::uint32_t table_offset = u32_at(file, 20);
  const Bytes table = inflate_all(ByteView(file).subspan(table_offset, file.size() - 8 - table_offset));
  std::vector<RawRecord> records;
  // Each record is a 4-byte name length n and the n name bytes, then 17 bytes: compressed, aligned
  // and real sizes of 4 bytes each, one flag byte and a 4-byte offset.
  for (std::size_t at = 0; at < table.size();) {
    const std::uint32_t n = u32_at(table, at);
    RawRecord r;
    r.name.assign(table.begin() + static_cast<std::ptrdiff_t>(at + 4),
                  table.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
    at += 4 + n;
    r.compressed_size = u32_at(table, at);
    r.aligned_size = u32_at(table, at + 4);
    r.real_size = u32_at(table, at + 8);
    r.flags = table.at(at + 12);
    r.offset = u32_at(table, at + 13);
    at += 17;
    records.push_back(r);
  }
  return records;
}

std::vector<std::string> names_of(const std::vector<RawRecord>& records) {
  std::vector<std::string> names;
  // Starts at 7 to skip the placeholder records that a written table opens with.
  for (std::size_t i = 7; i < records.size(); ++i) names.push_back(records[i].name);
  return names;
}

GrfArchive archive_of(std::initializer_list<std::pair<std::string, Bytes>> items) {
  GrfArchive archive;
  for (const auto& [name, content] : items) {
    // make_entry normalises the name, so the map is keyed by the stored form and a later item with
    // the same normalised name replaces the earlier one.
    auto entry = make_entry(name, content);
    archive.entries.insert_or_assign(entry->name, std::move(*entry));
  }
  return archive;
}

TEST(GrfWrite, ExactLayout) {
  TempDir dir;
  const Bytes zeros(100, 0);
  const Bytes random = random_bytes(100, 7);
  const Bytes full = random_bytes(1024, 8);
  const auto archive = archive_of(
      {{"b.txt", random}, {"A.BIN", zeros}, {"\xC3\xA9.txt", bytes_of("e acute")}, {"ab", full}, {"a", bytes_of("x")}});
  ASSERT_TRUE(write_archive(archive, dir / "out.grf").ok());
  const Bytes file = read_bytes(dir / "out.grf");

  // Header.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), bytes_of(std::string("Master of Magic\0", 16)));
  // Bytes 16 and 24 hold zero, and byte 20 holds the table offset checked below.
  EXPECT_EQ(u32_at(file, 16), 0u);
  EXPECT_EQ(u32_at(file, 24), 0u);
  // The count field is the number of entries plus 327, here 5 + 327; an empty archive gives 327
  // alone.
  EXPECT_EQ(u32_at(file, 28), 5u + 327u);
  EXPECT_EQ(u32_at(file, 32), 0x200u);
  // Bytes 36 to 45 are zero, so the data area starts at 46.
  EXPECT_EQ(Bytes(file.begin() + 36, file.begin() + 46), Bytes(10, 0));

  // Table: seven placeholders, then the entries in UTF-8 byte order.
  const auto records = table_of(file);
  ASSERT_EQ(records.size(), 12u);
  for (std::size_t i = 0; i < 7; ++i) {
    const RawRecord& p = records[i];
    EXPECT_EQ(p.name, std::string(1, '\0'));
    EXPECT_EQ(p.compressed_size + p.aligned_size + p.real_size + p.flags + p.offset, 0u);
  }
  // Names come back lower-cased ("A.BIN" as "a.bin") and sorted by bytes, so "a" < "a.bin" < "ab"
  // < "b.txt", and the name whose first byte is above 0x7F comes last.
  EXPECT_EQ(names_of(records), (std::vector<std::string>{"a", "a.bin", "ab", "b.txt", "\xC3\xA9.txt"}));

  // Data area: back to back from 46, zero padding to 1024-byte slots; an
  // entry of exactly 1024 bytes takes one slot with no padding.
  std::uint64_t expected_offset = 46;
  // No entry here stores more than 1024 bytes, so each takes one slot: "a" at 46, "a.bin" at 1070,
  // "ab" at 2094, "b.txt" at 3118, the last at 4142, and the table at 5166.
  for (std::size_t i = 7; i < records.size(); ++i) {
    const RawRecord& r = records[i];
    EXPECT_EQ(r.offset, expected_offset) << r.name;
    EXPECT_EQ(r.aligned_size, (r.compressed_size + 1023) / 1024 * 1024) << r.name;
    const auto* entry = &archive.entries.at(r.name);
    // The entry's stored bytes, compressed or not, must sit unchanged at its offset.
    EXPECT_TRUE(std::equal(entry->data->begin(), entry->data->end(), file.begin() + r.offset)) << r.name;
    EXPECT_TRUE(std::all_of(file.begin() + r.offset + r.compressed_size, file.begin() + r.offset + r.aligned_size,
                            [](std::uint8_t b) { return b == 0; }))
        << r.name;
    expected_offset += r.aligned_size;
  }
  // Index 9 is "ab", the third name after the placeholders; 1024 random bytes do not shrink, so
  // they are stored as they are and fill their slot exactly.
  EXPECT_EQ(records[9].compressed_size, 1024u);  // "ab"
  EXPECT_EQ(records[9].aligned_size, 1024u);

  // Table offset, then the level-6 table, then the trailer.
  EXPECT_EQ(u32_at(file, 20), expected_offset);
  // Rebuilding the table from the parsed records and compressing it must give the file's table
  // byte for byte, which pins record order and every field.
  const Bytes table = zlib(raw_table(records));
  EXPECT_TRUE(std::equal(table.begin(), table.end(), file.begin() + expected_offset));
  EXPECT_EQ(file.size(), expected_offset + table.size() + 8);
  // The trailer repeats the table offset and then ends in four 's' bytes.
  EXPECT_EQ(u32_at(file, file.size() - 8), expected_offset);
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), bytes_of("ssss"));
}

TEST(GrfWrite, EmptyArchiveIsHeaderPlaceholdersAndTrailer) {
  TempDir dir;
  // Two folder levels above the file do not exist yet.
  ASSERT_TRUE(create_empty_archive(dir / "sub" / "dir" / "empty.grf").ok());  // parents are created
  const Bytes file = read_bytes(dir / "sub" / "dir" / "empty.grf");
  // With no data, the table starts right at 46 and holds only the seven placeholders.
  EXPECT_EQ(u32_at(file, 20), 46u);
  EXPECT_EQ(u32_at(file, 28), 327u);
  EXPECT_EQ(u32_at(file, 32), 0x200u);
  EXPECT_EQ(table_of(file).size(), 7u);
  EXPECT_EQ(file.size(),
            46 + zlib(raw_table(std::vector<RawRecord>(7, {std::string(1, '\0'), 0, 0, 0, 0, 0}))).size() + 8);
}

TEST(GrfMakeEntry, StoredOrCompressed) {
  // Backslashes become slashes and letters become lower-case.
  const auto zeros = make_entry("Data\\Zero.BIN", Bytes(100, 0)).value();
  EXPECT_EQ(zeros.name, "data/zero.bin");
  // Flags 3 mark content that zlib shrank: the data is the zlib stream, and the aligned size
  // rounds it up to one 1024-byte slot.
  EXPECT_EQ(zeros.flags, 3);
  EXPECT_LT(zeros.compressed_size, 100u);
  EXPECT_EQ(zeros.aligned_size, 1024u);
  EXPECT_EQ(zeros.real_size, 100u);
  // An entry has no place until it is written.
  EXPECT_EQ(zeros.offset, 0u);
  EXPECT_EQ(*zeros.data, zlib(Bytes(100, 0)));

  const Bytes noise = random_bytes(100, 3);
  const auto random = make_entry("r", noise).value();
  // Random bytes do not shrink, so they are stored as they are, with flags 1 and a compressed size
  // equal to the real size.
  EXPECT_EQ(random.flags, 1);
  EXPECT_EQ(random.compressed_size, 100u);
  EXPECT_EQ(random.aligned_size, 1024u);
  EXPECT_EQ(*random.data, noise);

  const auto exact = make_entry("k", random_bytes(1024, 4)).value();
  EXPECT_EQ(exact.flags, 1);
  EXPECT_EQ(exact.aligned_size, 1024u);

  // Empty content is stored with flags 1 and every size zero, so it takes no slot.
  const auto empty = make_entry("e", {}).value();
  EXPECT_EQ(empty.flags, 1);
  EXPECT_EQ(empty.compressed_size + empty.aligned_size + empty.real_size, 0u);
}

// A maker kept from entry to entry makes each one exactly as a fresh one
// does: nothing of a larger earlier entry's output room shows in a smaller
// later entry, whichever overload takes the content.
TEST(GrfMakeEntry, AReusedMakerMakesTheSameEntries) {
  // The first 10000 bytes stay random and the rest become 'm', so only part of the content
  // compresses.
  Bytes mixed = random_bytes(40000, 6);
  std::fill(mixed.begin() + 10000, mixed.end(), std::uint8_t{'m'});
  // Large contents come before smaller ones, so any room the maker kept from an earlier entry
  // would be larger than the next entry needs.
  const std::vector<std::pair<std::string, Bytes>> contents = {
      {"big random", random_bytes(300000, 5)},
      {"zeros", Bytes(5000, 0)},
      {"mixed", mixed},
      {"small random", random_bytes(100, 7)},
      {"empty", {}},
      {"seven", Bytes(7, 'a')},
      {"big zeros", Bytes(400000, 0)},
  };
  GrfEntryMaker maker;
  for (const auto& [name, content] : contents) {
    const auto fresh = make_entry(name, content).value();
    for (const bool owned : {false, true}) {
      // The owned overload gets a fresh copy moved in, while the other reads the caller's bytes.
      const auto reused = owned ? maker.make(name, Bytes(content)).value() : maker.make(name, content).value();
      EXPECT_EQ(reused.name, fresh.name) << name;
      EXPECT_EQ(reused.flags, fresh.flags) << name;
      EXPECT_EQ(reused.compressed_size, fresh.compressed_size) << name;
      EXPECT_EQ(reused.aligned_size, fresh.aligned_size) << name;
      // real_size is checked against the content itself, not only against the fresh entry.
      EXPECT_EQ(reused.real_size, content.size()) << name;
      EXPECT_EQ(*reused.data, *fresh.data) << name << (owned ? ", content handed over" : ", content copied");
    }
  }
}

TEST(GrfWrite, RoundTripKeepsEveryEntryWithNewOffsets) {
  TempDir dir;
  CraftedArchive crafted;
  crafted.data = Bytes(3000, 0xEE);  // entries start after foreign bytes
  crafted.add_compressed("Texture\\Big.BMP", Bytes(70000, 'q'));
  crafted.add_stored("z.txt", random_bytes(1500, 9));
  crafted.add_stored("a.txt", random_bytes(10, 10));
  // The input's version 0x103 must be written back.
  crafted.version = 0x103;
  crafted.write(dir / "in.grf");

  const auto original = open_archive(dir / "in.grf").value();
  ASSERT_TRUE(write_archive(original, dir / "out.grf").ok());
  const auto copy = open_archive(dir / "out.grf").value();
  EXPECT_EQ(copy.version, 0x103u);
  ASSERT_EQ(copy.entries.size(), original.entries.size());
  for (const auto& [name, entry] : original.entries) {
    const GrfEntry& again = copy.entries.at(name);
    EXPECT_EQ(again.name, entry.name);
    EXPECT_EQ(again.compressed_size, entry.compressed_size);
    EXPECT_EQ(again.aligned_size, entry.aligned_size);
    EXPECT_EQ(again.real_size, entry.real_size);
    EXPECT_EQ(again.flags, entry.flags);
    EXPECT_EQ(read_entry(copy, name).value(), read_entry(original, name).value());
  }
  // "a.txt" sorts first, so the rewrite puts it right after the 46-byte header rather than after
  // the foreign bytes.
  EXPECT_EQ(copy.entries.at("a.txt").offset, 46u);  // renumbered from the start
}

TEST(GrfPut, CreatesAMissingArchive) {
  TempDir dir;
  const auto path = dir / "new" / "data.grf";
  // The "new" folder does not exist; the put creates it along with an archive of version 0x200.
  ASSERT_TRUE(put_entry(path, "Data\\A.txt", bytes_of("content"), false).ok());
  const auto archive = open_archive(path).value();
  EXPECT_EQ(archive.version, 0x200u);
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(read_entry(archive, "data/a.txt").value(), bytes_of("content"));
}

TEST(GrfPut, SameNameInAnotherSpellingReplaces) {
  TempDir dir;
  const auto path = dir / "data.grf";
  // Both modes use the same path, so the atomic round starts from the archive the in-place round
  // left.
  for (const bool atomic : {false, true}) {
    ASSERT_TRUE(put_entry(path, "data/sprite/a.spr", bytes_of("first"), atomic).ok());
    ASSERT_TRUE(put_entry(path, "DATA\\Sprite\\A.SPR", bytes_of("second"), atomic).ok());
    const auto archive = open_archive(path).value();
    ASSERT_EQ(archive.entries.size(), 1u);
    // The stored spelling is the normalised one, whatever spelling the last put used.
    EXPECT_EQ(archive.entries.begin()->second.name, "data/sprite/a.spr");
    EXPECT_EQ(read_entry(archive, "data/sprite/a.spr").value(), bytes_of("second"));
  }
}

TEST(GrfPut, EmptyContentIsWrittenButNotReadBack) {
  TempDir dir;
  const auto path = dir / "data.grf";
  ASSERT_TRUE(put_entry(path, "keep", bytes_of("k"), false).ok());
  ASSERT_TRUE(put_entry(path, "Empty", {}, false).ok());
  const auto records = table_of(read_bytes(path));
  // The empty entry this put writes stays in the table, sorted before "keep", with every size zero
  // and flags 1.
  EXPECT_EQ(names_of(records), (std::vector<std::string>{"empty", "keep"}));
  EXPECT_EQ(records[7].compressed_size + records[7].aligned_size + records[7].real_size, 0u);
  EXPECT_EQ(records[7].flags, 1);
  EXPECT_EQ(records[7].offset, 46u);
  // Both records point at 46 because the empty one takes no bytes; opening skips it, so only one
  // entry is read.
  EXPECT_EQ(records[8].offset, 46u);  // the empty entry takes no room
  EXPECT_EQ(open_archive(path).value().entries.size(), 1u);
}

TEST(GrfPut, DropsRecordsThatAreNotFilesAndKeepsEverythingElse) {
  TempDir dir;
  CraftedArchive crafted;
  crafted.add_stored("Kept.TXT", bytes_of("kept")).flags = 0x81;  // unknown bits are kept
  // A record with flags 2 and a record with flags 1 and all sizes zero that are already in the
  // archive are both dropped by the put, which keeps version 0x102.
  crafted.records.push_back({"folder", 0, 0, 0, 2, 0});
  crafted.records.push_back({"zero", 0, 0, 0, 1, 0});
  crafted.version = 0x102;
  crafted.write(dir / "data.grf");
  ASSERT_TRUE(put_entry(dir / "data.grf", "new", bytes_of("n"), false).ok());
  const Bytes file = read_bytes(dir / "data.grf");
  const auto records = table_of(file);
  EXPECT_EQ(names_of(records), (std::vector<std::string>{"kept.txt", "new"}));
  EXPECT_EQ(records[7].flags, 0x81);
  EXPECT_EQ(u32_at(file, 32), 0x102u);
  // Two entries remain: 2 + 327.
  EXPECT_EQ(u32_at(file, 28), 2u + 327u);
}

// A kept aligned size wider than the entry's slot is cut to the slot, so the
// rewritten archive passes the reader's bounds check; one that fits stays.
TEST(GrfPut, KeptAlignedSizeNeverExceedsTheSlot) {
  TempDir dir;
  CraftedArchive crafted;
  // An aligned size of 10 is kept as it is; 5000 is wider than the 1024-byte slot that 100 bytes
  // take, so it is cut to 1024.
  crafted.add_stored("narrow", random_bytes(100, 1)).aligned_size = 10;
  crafted.add_stored("wide", random_bytes(100, 2)).aligned_size = 5000;
  crafted.data.resize(crafted.data.size() + 4000);  // so the wide record still fits before the table
  crafted.write(dir / "data.grf");
  ASSERT_TRUE(open_archive(dir / "data.grf").ok());

  ASSERT_TRUE(put_entry(dir / "data.grf", "x", bytes_of("after the wide one"), false).ok());
  const auto records = table_of(read_bytes(dir / "data.grf"));
  EXPECT_EQ(names_of(records), (std::vector<std::string>{"narrow", "wide", "x"}));
  EXPECT_EQ(records[7].aligned_size, 10u);
  EXPECT_EQ(records[8].aligned_size, 1024u);
  const auto reopened = open_archive(dir / "data.grf");
  ASSERT_TRUE(reopened.ok()) << reopened.error().render();
  // The wide entry's bytes still read back after the cut.
  EXPECT_EQ(read_entry(*reopened, "wide").value(), random_bytes(100, 2));
}

TEST(GrfPut, CountFieldOfFiveEntries) {
  TempDir dir;
  for (const char* name : {"1", "2", "3", "4", "5"})
    ASSERT_TRUE(put_entry(dir / "a.grf", name, bytes_of(name), false).ok());
  // Five entries give 5 + 327 = 332.
  EXPECT_EQ(u32_at(read_bytes(dir / "a.grf"), 28), 332u);
}

TEST(GrfPut, FailedOpenWritesNothing) {
  TempDir dir;
  auto crafted = CraftedArchive{};
  crafted.add_stored("a", bytes_of("a"));
  // The opener refuses version 0x300, so each put fails before it writes anything.
  crafted.version = 0x300;
  crafted.write(dir / "data.grf");
  const Bytes before = read_bytes(dir / "data.grf");
  for (const bool atomic : {false, true}) {
    auto status = put_entry(dir / "data.grf", "b", bytes_of("b"), atomic);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().render(), "unsupported GRF version: 0x300");
    EXPECT_EQ(read_bytes(dir / "data.grf"), before);
    // Neither mode leaves a temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));
  }
}

TEST(GrfPut, ParentThatCannotBeCreatedFailsWithTheFolderError) {
  TempDir dir;
  // "plain" is a file, so the folder plain/sub cannot be created under it.
  write_file(dir / "plain", "a file, not a folder");
  auto status = put_entry(dir / "plain" / "sub" / "data.grf", "a", bytes_of("a"), false);
  ASSERT_FALSE(status.ok());
  // The chain has a single link: the folder error comes back with no further context added.
  EXPECT_EQ(status.error().chain().size(), 1u);
  EXPECT_EQ(read_file(dir / "plain"), "a file, not a folder");
}

TEST(GrfPut, AtomicWriteFailureLeavesTheArchive) {
  TempDir dir;
  ASSERT_TRUE(put_entry(dir / "data.grf", "a", bytes_of("a"), false).ok());
  const Bytes before = read_bytes(dir / "data.grf");
  std::filesystem::create_directory(dir / "data.grf.tmp");  // the temporary file cannot be created
  auto status = put_entry(dir / "data.grf", "b", bytes_of("b"), true);
  ASSERT_FALSE(status.ok());
  // The system's error passes through unchanged: Windows refuses to create a
  // file over a folder with "access denied".
  EXPECT_EQ(status.error().render(), system_error_text(std::errc::is_a_directory, win32_error::access_denied));
  // The earlier archive is left byte for byte.
  EXPECT_EQ(read_bytes(dir / "data.grf"), before);
}

TEST(GrfPut, InPlaceKeepsTheFileIdentity) {
  TempDir dir;
  const auto path = dir / "data.grf";
  ASSERT_TRUE(put_entry(path, "m", random_bytes(5000, 1), false).ok());
  const auto before = file_identity(path);
  ASSERT_TRUE(before);
  // "a" sorts before "m", so growing "a" to 3000 bytes moves "m" later in the file and shrinking
  // it moves "m" back, both within the same file.
  ASSERT_TRUE(put_entry(path, "a", random_bytes(3000, 2), false).ok());  // shifts "m" towards the end
  ASSERT_TRUE(put_entry(path, "a", bytes_of("small"), false).ok());      // and back
  EXPECT_EQ(file_identity(path), before);
  EXPECT_EQ(read_entry(path, "m").value(), random_bytes(5000, 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));

  ASSERT_TRUE(put_entry(path, "b", bytes_of("b"), true).ok());
  const auto atomic = file_identity(path);
  ASSERT_TRUE(atomic);
  EXPECT_NE(atomic, before);  // the atomic mode renames a new file over it
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));
}

TEST(GrfPut, AtomicTemporaryPath) {
  // The last extension, in any case, gives way to ".grf.tmp", and a path without one has it
  // appended; the stem keeps its case.
  EXPECT_EQ(atomic_temp_path("data.grf"), "data.grf.tmp");
  EXPECT_EQ(atomic_temp_path("dir/DATA.GRF"), "dir/DATA.grf.tmp");
  EXPECT_EQ(atomic_temp_path("dir/data"), "dir/data.grf.tmp");
  EXPECT_EQ(atomic_temp_path("dir/a.b.c"), "dir/a.b.grf.tmp");
}

}  // namespace
}  // namespace zu::test
