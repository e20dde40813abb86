// Opening archives and reading entries: every failure of the reader, the
// records it skips, and how names collapse.
#include <gtest/gtest.h>

#include <functional>

#include "grf_fixture.h"
#include "support/system_error_text.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

// A small valid archive that each failure case breaks in one place.
CraftedArchive sample() {
  // One stored record and one compressed record, so a case can break either kind while the rest of
  // the file still opens with two entries, as AcceptsTheOlderVersions and
  // AcceptsUpToThreeStrayBytesAfterTheLastRecord count.
  CraftedArchive a;
  a.add_stored("data/plain.txt", bytes_of("hello grf"));
  a.add_compressed("data/packed.bin", Bytes(300, 7));
  return a;
}

// Writes v little-endian at byte offset at, lowest byte first, into a copy of the file. For
// example, 768 becomes 00 03 00 00. The cases below use offset 32 for the version and offset 20
// for the table offset, as their messages show.
Bytes with_header_u32(Bytes bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return bytes;
}

// The bytes come from a function, so each case builds its file only when it runs. The message is
// compared with the whole rendered error.
struct OpenFailure {
  const char* label;
  std::function<Bytes()> file;
  std::string message;
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.label; }
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

// Opening must fail with the exact text, and the file must be left as it was written.
TEST_P(OpenFailures, GivesTheReaderMessage) {
  TempDir dir;
  const auto path = dir / "broken.grf";
  const Bytes bytes = GetParam().file();
  write_bytes(path, bytes);
  auto archive = open_archive(path);
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.error().render(), GetParam().message);
  EXPECT_EQ(read_bytes(path), bytes);  // the reader never writes
}

// Builds a header with an empty table, then cuts or zero-pads it to size. At 53 bytes the size
// check fails; at 54 bytes the file gets past it and fails on the table offset instead.
Bytes header_only(std::uint32_t table_offset, std::size_t size) {
  CraftedArchive a;
  a.table_offset = table_offset;
  a.table = Bytes{};
  Bytes bytes = a.build();
  bytes.resize(size);
  return bytes;
}

// Record fields run in this order, as the cases below use them: name, compressed size, aligned
// size, real size, flags, offset. Data starts at file offset 46, so with the default 2048 bytes of
// 0xAB the table begins at 2094.
CraftedArchive with_records(std::vector<RawRecord> records, Bytes data = Bytes(2048, 0xAB)) {
  CraftedArchive a;
  a.data = std::move(data);
  a.records = std::move(records);
  return a;
}

const OpenFailure open_failures[] = {
    {"53 bytes", [] { return header_only(46, 53); }, "GRF too small"},
    {"empty file", [] { return Bytes{}; }, "GRF too small"},
    {"wrong signature",
     [] {
       auto a = sample();
       // Only the first byte differs, so the whole signature is compared, not a prefix.
       a.signature[0] = 'm';
       return a.build();
     },
     "invalid GRF signature"},
    {"signature without its zero byte",
     [] {
       auto a = sample();
       // The last of the sixteen signature bytes must be zero; matching text alone is not enough.
       a.signature[15] = '!';
       return a.build();
     },
     "invalid GRF signature"},
    {"version 0x201",
     [] {
       auto a = sample();
       // 0x200 opens and 0x201 does not, so versions are matched exactly rather than by range.
       a.version = 0x201;
       return a.build();
     },
     "unsupported GRF version: 0x201"},
    {"version 768", [] { return with_header_u32(sample().build(), 32, 768); }, "unsupported GRF version: 0x300"},
    {"version 0", [] { return with_header_u32(sample().build(), 32, 0); }, "unsupported GRF version: 0x0"},
    {"version 0xABCDEF12", [] { return with_header_u32(sample().build(), 32, 0xABCDEF12); },
     "unsupported GRF version: 0xABCDEF12"},
    {"54 bytes, table at 46", [] { return header_only(46, 54); }, "invalid GRF table offset"},
    {"table offset in the trailer",
     [] {
       const Bytes b = sample().build();
       // Points the table eight bytes before the end of the file, which is rejected as an offset.
       return with_header_u32(b, 20, static_cast<std::uint32_t>(b.size() - 8));
     },
     "invalid GRF table offset"},
    {"table offset 0xFFFFFFFF", [] { return with_header_u32(sample().build(), 20, 0xFFFFFFFF); },
     "invalid GRF table offset"},
    {"table not zlib",
     [] {
       auto a = sample();
       // zlib's own message comes through with no context added.
       a.table = bytes_of("this is not a zlib stream");
       return a.build();
     },
     "incorrect header check"},
    {"table stream cut short",
     [] {
       auto a = sample();
       Bytes t = zlib(raw_table(a.records));
       // A zlib stream ends in a four-byte Adler-32. Dropping six bytes also cuts into the deflate
       // data, so inflation runs out before the stream ends.
       t.resize(t.size() - 6);
       a.table = t;
       return a.build();
     },
     "unexpected end of zlib stream"},
    {"table checksum wrong",
     [] {
       auto a = sample();
       Bytes t = zlib(raw_table(a.records));
       // Flipping the last byte spoils only the Adler-32. Inflation finishes and the check then
       // fails.
       t.back() ^= 0xFF;
       a.table = t;
       return a.build();
     },
     "incorrect data check"},
    {"table offset inside the header (reads the header as the table)",
     [] { return with_header_u32(sample().build(), 20, 10); }, "unknown compression method"},
    {"record name longer than the table",
     [] {
       auto a = sample();
       Bytes t = raw_table(a.records);
       // Adds a record whose leading four-byte field claims 100 bytes while only two bytes follow.
       t.insert(t.end(), {100, 0, 0, 0, 'x', 'y'});
       a.table = zlib(t);
       return a.build();
     },
     "truncated GRF table entry"},
    {"record tail cut short",
     [] {
       auto a = sample();
       Bytes t = raw_table(a.records);
       // Losing a single byte from the last record's fixed tail is enough to fail.
       t.resize(t.size() - 1);
       a.table = zlib(t);
       return a.build();
     },
     "truncated GRF table entry"},
    {"name length 0xFFFFFFFF",
     [] {
       auto a = sample();
       Bytes t = raw_table(a.records);
       // A length of 0xFFFFFFFF must fail the bounds check rather than wrap around and pass it.
       t.insert(t.end(), {0xFF, 0xFF, 0xFF, 0xFF});
       a.table = zlib(t);
       return a.build();
     },
     "truncated GRF table entry"},
    {"exactly four stray bytes",
     [] {
       auto a = sample();
       Bytes t = raw_table(a.records);
       // Three leftover bytes are accepted (see AcceptsUpToThreeStrayBytesAfterTheLastRecord).
       // Four are read as a record start, and that record is then truncated.
       t.insert(t.end(), {0, 0, 0, 0});
       a.table = zlib(t);
       return a.build();
     },
     "truncated GRF table entry"},
    {"name not UTF-8",
     [] {
       // "data/" is five bytes, so the bad 0xFF byte sits at index 5.
       return with_records({{"data/\xFF.bin", 4, 1024, 4, 1, 46}}).build();
     },
     "invalid utf-8 sequence of 1 bytes from index 5"},
    {"name with a cut sequence",
     [] {
       // E2 opens a three-byte sequence, but the name ends after E2 82, so the sequence is
       // reported as incomplete.
       return with_records({{"ab\xE2\x82", 4, 1024, 4, 1, 46}}).build();
     },
     "incomplete utf-8 byte sequence from index 2"},
    {"name with a surrogate",
     [] {
       // ED A0 80 would encode a UTF-16 surrogate. It is refused starting at its second byte.
       return with_records({{"a\xED\xA0\x80", 4, 1024, 4, 1, 46}}).build();
     },
     "invalid utf-8 sequence of 1 bytes from index 1"},
    {"name with an overlong form",
     [] {
       // C0 AF is an overlong form of '/', and it is refused at its first byte.
       return with_records({{"\xC0\xAF", 4, 1024, 4, 1, 46}}).build();
     },
     "invalid utf-8 sequence of 1 bytes from index 0"},
    {"name with a bad second continuation byte",
     [] {
       // The first two bytes are kept together, and the bad third byte 'x' makes the whole
       // two-byte run invalid.
       return with_records({{"\xE2\x82x", 4, 1024, 4, 1, 46}}).build();
     },
     "invalid utf-8 sequence of 2 bytes from index 0"},
    {"placeholder name not UTF-8",
     [] {
       // The name is validated even on a record with zero sizes and flags. The name check
       // therefore runs before placeholders are skipped.
       return with_records({{"\xFF", 0, 0, 0, 0, 0}}).build();
     },
     "invalid utf-8 sequence of 1 bytes from index 0"},
    {"offset beyond the table",
     [] {
       // Offset 5000 lies past the 2094-byte region before the table. The message quotes the name
       // raw, backslash and capitals kept.
       return with_records({{"Data\\Far.BIN", 4, 1024, 4, 1, 5000}}).build();
     },
     "GRF entry Data\\Far.BIN data out of bounds"},
    {"aligned size reaching into the table",
     [] {
       // 46 + 2049 = 2095, one byte into the table at 2094.
       return with_records({{"a", 4, 2049, 4, 1, 46}}).build();
     },
     "GRF entry a data out of bounds"},
    {"offset + aligned size overflowing 32 bits",
     [] {
       // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, so the sum must be checked wider than that.
       return with_records({{"a", 4, 0x200, 4, 1, 0xFFFFFF00}}).build();
     },
     "GRF entry a data out of bounds"},
    {"compressed size past the end of the file",
     [] {
       // The compressed size is bounded on its own, even when the aligned size fits.
       return with_records({{"a", 0xFFFFFFF0, 1024, 4, 1, 46}}).build();
     },
     "GRF entry a data out of bounds"},
    {"bad record after a broken stream reports the stream",
     [] {
       // Offset 9000 is out of bounds, yet the stream error is the one reported. The whole table
       // is inflated and checked before any record is.
       auto a = with_records({{"a", 4, 1024, 4, 1, 9000}});
       Bytes t = zlib(raw_table(a.records));
       t.back() ^= 0xFF;
       a.table = t;
       return a.build();
     },
     "incorrect data check"},
};

// label_of names each instance after its label.
INSTANTIATE_TEST_SUITE_P(Grf, OpenFailures, ::testing::ValuesIn(open_failures), label_of<OpenFailure>);

// The error is a chain: the read context first, then the platform's text for a missing file.
TEST(GrfOpen, MissingFileGivesTheReadContext) {
  TempDir dir;
  const auto path = dir / "missing.grf";
  auto archive = open_archive(path);
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(
      archive.error().chain(),
      (std::vector<std::string>{"read GRF " + path.string(),
                                system_error_text(std::errc::no_such_file_or_directory, win32_error::file_not_found)}));
}

// Only the outer context is compared, not the system text beneath it.
TEST(GrfOpen, FolderGivesTheReadContext) {
  TempDir dir;
  auto archive = open_archive(dir.path());
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.error().message(), "read GRF " + dir.path().string());
}

// create_empty_archive writes version 0x200 with no entries.
TEST(GrfOpen, EmptyArchiveOpensWithVersion0x200) {
  TempDir dir;
  ASSERT_TRUE(create_empty_archive(dir / "empty.grf").ok());
  auto archive = open_archive(dir / "empty.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_TRUE(archive->entries.empty());
  EXPECT_EQ(archive->version, 0x200u);
}

// 0x102 and 0x103 open alongside 0x200, and their entries are read the same way.
TEST(GrfOpen, AcceptsTheOlderVersions) {
  TempDir dir;
  for (const std::uint32_t version : {0x102u, 0x103u}) {
    auto a = sample();
    a.version = version;
    a.write(dir / "old.grf");
    auto archive = open_archive(dir / "old.grf");
    ASSERT_TRUE(archive.ok()) << archive.error().render();
    EXPECT_EQ(archive->version, version);
    EXPECT_EQ(archive->entries.size(), 2u);
  }
}

// All three skipped records carry offsets far out of range. They are dropped before any bounds
// check, so only "kept" remains.
TEST(GrfOpen, SkipsPlaceholdersAndNonFilesEvenOutOfRange) {
  TempDir dir;
  auto a = with_records({
      {std::string(1, '\0'), 0, 0, 0, 0, 0},      // the writer's placeholder
      {"not-a-file", 4, 1024, 4, 2, 0xFFFFFFF0},  // flags lack bit 0
      {"both-sizes-zero", 0, 0x7FFFFFFF, 0, 1, 0xFFFFFFFF},
      {"kept", 4, 1024, 4, 1, 46},
  });
  // The record count in the header is not used; the table is read until its bytes run out.
  a.count_field = 1000;  // ignored
  a.write(dir / "a.grf");
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  ASSERT_EQ(archive->entries.size(), 1u);
  EXPECT_EQ(archive->entries.begin()->first, "kept");
}

// Three stray bytes after the last record are tolerated; the fourth case in the failure table
// shows where that stops.
TEST(GrfOpen, AcceptsUpToThreeStrayBytesAfterTheLastRecord) {
  TempDir dir;
  auto a = sample();
  Bytes t = raw_table(a.records);
  t.insert(t.end(), {1, 2, 3});
  a.table = zlib(t);
  a.write(dir / "a.grf");
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_EQ(archive->entries.size(), 2u);
}

// Both names normalise to data/sprite/a.spr. The second record replaces the first, so the key and
// the entry name are both the normalised form.
TEST(GrfOpen, NamesCollapseAndTheLaterRecordWins) {
  TempDir dir;
  CraftedArchive a;
  a.add_stored("Data\\Sprite\\A.SPR", bytes_of("first"));
  a.add_stored("data/sprite/a.spr", bytes_of("second"));
  a.write(dir / "a.grf");
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  ASSERT_EQ(archive->entries.size(), 1u);
  const auto& [key, entry] = *archive->entries.begin();
  EXPECT_EQ(key, "data/sprite/a.spr");
  EXPECT_EQ(entry.name, "data/sprite/a.spr");
  // The first record takes one 1024-byte slot from 46, so the surviving record sits at 1070.
  EXPECT_EQ(entry.offset, 46u + 1024u);
  EXPECT_FALSE(entry.data.has_value());  // stored bytes stay in the file

  // The lookup name is normalised too, so backslashes and capitals still find the entry.
  auto content = read_entry(dir / "a.grf", "DATA\\SPRITE\\A.SPR");
  ASSERT_TRUE(content.ok()) << content.error().render();
  EXPECT_EQ(*content, bytes_of("second"));
}

TEST(GrfReadEntry, StoredAndCompressedEntries) {
  TempDir dir;
  const Bytes big = random_bytes(5000, 1);
  CraftedArchive a;
  a.add_stored("stored.bin", big);
  a.add_compressed("packed.bin", Bytes(200000, 'z'));
  RawRecord& longer = a.add_stored("longer.txt", bytes_of("0123456789"));
  // A stored entry yields only real_size bytes, here the first four of ten.
  longer.real_size = 4;  // stored bytes longer than the content
  a.write(dir / "a.grf");

  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_EQ(read_entry(*archive, "stored.bin").value(), big);
  EXPECT_EQ(read_entry(*archive, "PACKED.BIN").value(), Bytes(200000, 'z'));
  EXPECT_EQ(read_entry(*archive, "longer.txt").value(), bytes_of("0123"));
  for (const char* name : {"stored.bin", "PACKED.BIN", "longer.txt"}) {
    // hash_entry gives the BLAKE3 of exactly what read_entry returns, for both stored and
    // compressed entries.
    EXPECT_EQ(hash_entry(*archive, name).value(), blake3(read_entry(*archive, name).value())) << name;
  }
  const GrfEntry* packed = find_entry(*archive, "Packed.bin");
  ASSERT_NE(packed, nullptr);
  // read_stored_bytes returns the bytes as they lie in the file, here the zlib stream itself.
  EXPECT_EQ(read_stored_bytes(*archive, *packed).value(), zlib(Bytes(200000, 'z')));
}

TEST(GrfReadEntry, RealSizeZeroIsEmptyWithoutReadingData) {
  TempDir dir;
  // Flags 3 marks the record as compressed, and its data is 0xAB filler. Real size 0 must return
  // empty before any inflation, or this read would fail.
  auto a = with_records({{"empty.bin", 40, 1024, 0, 3, 46}});  // data is 0xAB bytes, not zlib
  a.write(dir / "a.grf");
  auto content = read_entry(dir / "a.grf", "empty.bin");
  ASSERT_TRUE(content.ok()) << content.error().render();
  EXPECT_TRUE(content->empty());
  EXPECT_EQ(hash_entry(open_archive(dir / "a.grf").value(), "empty.bin").value(), blake3({}));
}

TEST(GrfHashEntry, StreamsEntriesLargerThanOneReadAndHeldEntries) {
  TempDir dir;
  // 3 MiB plus 17 bytes takes three full reads and a short fourth.
  const Bytes big = random_bytes((3 << 20) + 17, 5);  // several reads of 1 MiB
  CraftedArchive a;
  a.add_stored("big.bin", big);
  a.add_compressed("big.z", big);
  a.write(dir / "a.grf");
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_EQ(hash_entry(*archive, "big.bin").value(), blake3(big));
  EXPECT_EQ(hash_entry(*archive, "big.z").value(), blake3(big));

  // Bytes after the end of a stream (inside the stored size) are ignored.
  CraftedArchive padded;
  Bytes stream = zlib(big);
  // Three bytes follow the stream inside the stored size. Inflation stops at the stream's end and
  // ignores them.
  stream.insert(stream.end(), {1, 2, 3});
  padded.add_stored("padded.z", stream).flags = 3;
  // Flags 3 marks it compressed, and real_size is the inflated length, not the stored one.
  padded.records.back().real_size = static_cast<std::uint32_t>(big.size());
  padded.write(dir / "padded.grf");
  EXPECT_EQ(hash_entry(open_archive(dir / "padded.grf").value(), "padded.z").value(), blake3(big));
  EXPECT_EQ(read_entry(dir / "padded.grf", "padded.z").value(), big);

  // Entries made from new content hold their stored bytes in memory.
  auto made = make_entry("held.bin", bytes_of("held in memory"));
  ASSERT_TRUE(made.ok());
  // The made entry carries its stored bytes in memory, so it is hashed without touching the file.
  archive->entries.insert_or_assign(made->name, *made);
  EXPECT_EQ(hash_entry(*archive, "HELD.BIN").value(), blake3(bytes_of("held in memory")));
}

// The archive and the looked-up name are given separately, so lookup by a normalised name can be
// tested.
struct EntryFailure {
  const char* label;
  std::function<CraftedArchive()> archive;
  std::string name;
  std::string message;
  friend void PrintTo(const EntryFailure& c, std::ostream* os) { *os << c.label; }
};

class EntryFailures : public ::testing::TestWithParam<EntryFailure> {};

// Three paths are checked for one message each: reading by path, hashing one entry, and hashing
// within a batch.
TEST_P(EntryFailures, GivesTheReaderMessage) {
  TempDir dir;
  GetParam().archive().write(dir / "a.grf");
  auto content = read_entry(dir / "a.grf", GetParam().name);
  ASSERT_FALSE(content.ok());
  EXPECT_EQ(content.error().render(), GetParam().message);

  // Hashing an entry fails where reading it fails, with the same message.
  auto archive = open_archive(dir / "a.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  auto digest = hash_entry(*archive, GetParam().name);
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error().render(), GetParam().message);

  // Hashing it among others (read with its neighbours) fails the same way.
  if (const GrfEntry* entry = find_entry(*archive, GetParam().name)) {
    // A one-element batch; each result in the vector fails or succeeds on its own.
    GrfHashScratch scratch;
    const GrfEntry* one[] = {entry};
    auto digests = hash_entries(*archive, one, scratch);
    ASSERT_FALSE(digests.at(0).ok());
    EXPECT_EQ(digests[0].error().render(), GetParam().message);
  }
}

const EntryFailure entry_failures[] = {
    {"absent", sample, "Data\\Absent.TXT", "entry not found in GRF: Data\\Absent.TXT"},
    {"not zlib",
     [] {
       // Flags 3 on 0xAB filler, so inflation fails at the zlib header.
       return with_records({{"a.bin", 40, 1024, 10, 3, 46}});
     },
     "a.bin", "zlib decompress GRF entry: incorrect header check"},
    {"zlib cut short",
     [] {
       CraftedArchive a;
       // Five bytes short cuts into the Adler-32, and the stream ends early.
       a.add_compressed("a.bin", Bytes(5000, 1)).compressed_size -= 5;
       return a;
     },
     "a.bin", "zlib decompress GRF entry: unexpected end of zlib stream"},
    {"checksum after the stream damaged",
     [] {
       CraftedArchive a;
       const RawRecord& r = a.add_compressed("a.bin", Bytes(5000, 1));
       // r.offset - 46 turns a file offset into an index in data. The byte hit is the last byte of
       // the Adler-32.
       a.data[r.offset - 46 + r.compressed_size - 1] ^= 0xFF;
       return a;
     },
     "a.bin", "zlib decompress GRF entry: incorrect data check"},
    {"inflates to one byte more",
     [] {
       CraftedArchive a;
       // The error names the entry in its normalised form, data/a.bin.
       a.add_compressed("Data\\A.BIN", Bytes(10, 1)).real_size = 9;
       return a;
     },
     "data/a.bin", "size mismatch for data/a.bin: expected 9, got 10"},
    {"inflates to less",
     [] {
       CraftedArchive a;
       // A claim larger than the output still reports the 10 bytes actually produced.
       a.add_compressed("a.bin", Bytes(10, 1)).real_size = 4000000;
       return a;
     },
     "a.bin", "size mismatch for a.bin: expected 4000000, got 10"},
    {"inflates to far more than it claims",
     [] {
       CraftedArchive a;
       // The reported size is the full 5000000, so inflation runs to the end of the stream rather
       // than stopping at the claimed size.
       a.add_compressed("a.bin", Bytes(5000000, 0)).real_size = 1;
       return a;
     },
     "a.bin", "size mismatch for a.bin: expected 1, got 5000000"},
    {"stored entry shorter than its real size",
     [] {
       // Five stored bytes cannot supply a real size of ten.
       return with_records({{"a.bin", 5, 1024, 10, 1, 46}});
     },
     "a.bin", "truncated uncompressed GRF entry"},
    {"stored entry with no bytes",
     [] {
       // Zero stored bytes behave the same way, because real size 10 is nonzero.
       return with_records({{"a.bin", 0, 0, 10, 1, 46}});
     },
     "a.bin", "truncated uncompressed GRF entry"},
};

// Each entry failure is named after its label, like the open failures.
INSTANTIATE_TEST_SUITE_P(Grf, EntryFailures, ::testing::ValuesIn(entry_failures), label_of<EntryFailure>);

}  // namespace
}  // namespace zu::test
