// Copy-on-write updates of an archive: a fault at any write or flush leaves
// the old archive whole, or (once the header is switched) the new one; bytes
// left after the trailer are cut off; kept entries never move; and the
// compaction writes the archive exactly as a new one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grf/src/cow_writer.h"
#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

using Contents = std::map<std::string, Bytes>;

// The operation an update makes on the archive file, as the test sees it.
enum class Op { write, flush, truncate };

// How an operation fails: as a crash (it and every later one fail, as if
// the program had stopped there), torn (the same, after a write put half its
// bytes down) or as one I/O error (later operations succeed).
enum class Fault { crash, torn, one_error };

// Passes operations through until the `fail_at`-th (counted from 0), which
// fails as `fault` says. Records what it saw.
class FaultyOps : public GrfFileOps {
 public:
  FaultyOps(platform::File& file, std::optional<std::size_t> fail_at, Fault fault, std::vector<Op>& seen)
      : plain_(file), fail_at_(fail_at), torn_(fault == Fault::torn), once_(fault == Fault::one_error), seen_(seen) {}

  std::error_code write_at(std::uint64_t offset, ByteView bytes) override {
    if (fails(Op::write)) {
      if (torn_ && !stopped_before_) (void)plain_.write_at(offset, bytes.first(bytes.size() / 2));
      stopped_before_ = true;
      return std::make_error_code(std::errc::io_error);
    }
    return plain_.write_at(offset, bytes);
  }
  std::error_code flush() override {
    if (fails(Op::flush)) return std::make_error_code(std::errc::io_error);
    return plain_.flush();
  }
  std::error_code truncate(std::uint64_t size) override {
    if (fails(Op::truncate)) return std::make_error_code(std::errc::no_space_on_device);
    return plain_.truncate(size);
  }

 private:
  bool fails(Op op) {
    const std::size_t index = seen_.size();
    seen_.push_back(op);
    return fail_at_ && (once_ ? index == *fail_at_ : index >= *fail_at_);
  }
  PlainGrfFileOps plain_;
  std::optional<std::size_t> fail_at_;
  bool torn_;
  bool once_;
  bool stopped_before_ = false;
  std::vector<Op>& seen_;
};

Contents old_contents() {
  Contents c;
  c["data/a.bin"] = random_bytes(3000, 1);
  c["data/b.txt"] = Bytes(5000, 'b');
  c["data/c.bin"] = random_bytes(700, 3);
  c["data/d.txt"] = Bytes(2500, 'd');
  return c;
}

// Replaces one stored and one compressed entry and adds two.
Contents changes() {
  Contents c;
  c["data/a.bin"] = random_bytes(4100, 11);
  c["data/d.txt"] = Bytes(9000, 'D');
  c["data/new.bin"] = random_bytes(1500, 12);
  c["data/z/new.txt"] = Bytes(800, 'z');
  return c;
}

Contents merged(Contents base, const Contents& update) {
  for (const auto& [name, content] : update) base[name] = content;
  return base;
}

void write_fresh_archive(const std::filesystem::path& path, const Contents& contents) {
  ASSERT_TRUE(create_empty_archive(path).ok());
  for (const auto& [name, content] : contents) ASSERT_TRUE(put_entry(path, name, content, false).ok());
}

std::vector<Result<GrfEntry>> made_of(const Contents& contents) {
  std::vector<Result<GrfEntry>> made;
  for (const auto& [name, content] : contents) made.push_back(make_entry(name, content));
  return made;
}

// The archive's entries, or the reader's error.
Result<Contents> contents_of(const std::filesystem::path& path) {
  ZU_TRY_ASSIGN(const auto archive, open_archive(path));
  Contents out;
  for (const auto& [name, entry] : archive.entries) {
    ZU_TRY_ASSIGN(out[name], read_entry(archive, name));
  }
  return out;
}

GrfPutResult update_through(const std::filesystem::path& path, const Contents& update,
                            std::optional<std::size_t> fail_at, Fault fault, std::vector<Op>& seen) {
  return update_made_entries_with(path, made_of(update), false, [&](platform::File& file) {
    return std::make_unique<FaultyOps>(file, fail_at, fault, seen);
  });
}

TEST(CopyOnWrite, AFaultAtAnyStepLeavesTheOldArchiveOrAfterTheSwitchTheNewOne) {
  TempDir dir;
  const auto original = dir / "original.grf";
  write_fresh_archive(original, old_contents());
  // Bytes an earlier update cut short left after the trailer: the first
  // operation is the cut.
  Bytes with_tail = read_bytes(original);
  const Bytes tail = random_bytes(3333, 99);
  with_tail.insert(with_tail.end(), tail.begin(), tail.end());
  write_bytes(original, with_tail);
  ASSERT_EQ(contents_of(original).value(), old_contents());

  const auto path = dir / "data.grf";
  std::vector<Op> steps;
  std::filesystem::copy_file(original, path);
  ASSERT_TRUE(update_through(path, changes(), std::nullopt, Fault::crash, steps).status.ok());
  const Contents expected_new = merged(old_contents(), changes());
  ASSERT_EQ(contents_of(path).value(), expected_new);
  // Cut, the entries and the table and trailer, flush, the header, flush.
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(steps.front(), Op::truncate);
  const std::vector<Op> last = {Op::flush, Op::write, Op::flush};
  ASSERT_EQ(std::vector<Op>(steps.end() - 3, steps.end()), last);
  const std::size_t header_step = steps.size() - 2;

  const Bytes old_bytes(with_tail.begin(), with_tail.end() - static_cast<std::ptrdiff_t>(tail.size()));
  for (const Fault fault : {Fault::crash, Fault::torn, Fault::one_error}) {
    for (std::size_t fail_at = 0; fail_at < steps.size(); ++fail_at) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at step " << fail_at);
      // Rewritten rather than copied over: the mingw library's copy_file
      // refuses to overwrite an existing file on Windows.
      write_bytes(path, read_bytes(original));
      std::vector<Op> seen;
      const auto faulted = update_through(path, changes(), fail_at, fault, seen);
      EXPECT_FALSE(faulted.status.ok());
      const auto after = contents_of(path);
      ASSERT_TRUE(after.ok()) << after.error().render();
      if (fail_at < header_step) {
        EXPECT_EQ(*after, old_contents());
        // An I/O error before the switch gives back what was appended.
        if (fault == Fault::one_error) {
          EXPECT_EQ(read_bytes(path), old_bytes);
        }
      } else if (fail_at > header_step) {
        EXPECT_EQ(*after, expected_new);  // only the last flush failed
      } else {
        EXPECT_TRUE(*after == old_contents() || *after == expected_new);
      }
      // The next plain update finishes the job.
      std::vector<Op> again;
      ASSERT_TRUE(update_through(path, changes(), std::nullopt, Fault::crash, again).status.ok());
      EXPECT_EQ(contents_of(path).value(), expected_new);
    }
  }
}

TEST(CopyOnWrite, KeptEntriesStayWhereTheyAreAndTheTailIsCutFirst) {
  TempDir dir;
  const auto clean = dir / "clean.grf";
  const auto crashed = dir / "crashed.grf";
  write_fresh_archive(clean, old_contents());
  const Bytes before = read_bytes(clean);
  Bytes with_tail = before;
  with_tail.resize(before.size() + 70000, 0xAB);
  write_bytes(crashed, with_tail);

  for (const auto& path : {clean, crashed}) {
    const auto put = update_made_entries(path, made_of(changes()), false);
    ASSERT_TRUE(put.status.ok()) << put.status.error().render();
    EXPECT_EQ(put.applied, changes().size());
  }
  // The leftover tail made no difference: it was cut before anything else.
  const Bytes after = read_bytes(clean);
  EXPECT_EQ(read_bytes(crashed), after);
  // Every byte of the old archive but the header's table offset and count
  // is where it was: the update only added.
  ASSERT_GT(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if ((i >= 20 && i < 24) || (i >= 28 && i < 32)) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(contents_of(clean).value(), merged(old_contents(), changes()));
}

TEST(CopyOnWrite, DeadSpaceIsReusedAndCompactionGivesTheBytesOfANewArchive) {
  TempDir dir;
  const auto path = dir / "data.grf";
  write_fresh_archive(path, old_contents());
  Contents expected = old_contents();
  // Rounds of replacements: later rounds find room where earlier ones left
  // dead entries, so the file stops growing by every round's bytes.
  for (std::uint32_t round = 0; round < 6; ++round) {
    Contents update;
    update["data/a.bin"] = random_bytes(3000 + 40 * round, 100 + round);
    update["data/round" + std::to_string(round % 2) + ".txt"] = Bytes(1200, static_cast<std::uint8_t>('0' + round));
    const auto put = update_made_entries(path, made_of(update), false);
    ASSERT_TRUE(put.status.ok()) << put.status.error().render();
    expected = merged(expected, update);
    ASSERT_EQ(contents_of(path).value(), expected) << "round " << round;
  }
  const auto grown = std::filesystem::file_size(path);

  const auto fresh = dir / "fresh.grf";
  write_fresh_archive(fresh, expected);
  const auto copy = dir / "copy.grf";
  std::filesystem::copy_file(path, copy);
  ASSERT_TRUE(compact_archive(path).ok());
  EXPECT_EQ(read_bytes(path), read_bytes(fresh));
  EXPECT_LT(std::filesystem::file_size(path), grown);
  EXPECT_FALSE(std::filesystem::exists(atomic_temp_path(path)));

  // Past a quarter of dead space the update's own check compacts too; on a
  // compact archive it has nothing to gain and leaves the file alone.
  compact_if_worthwhile(copy);
  EXPECT_EQ(read_bytes(copy), read_bytes(fresh));
  compact_if_worthwhile(path);
  EXPECT_EQ(read_bytes(path), read_bytes(fresh));
}

TEST(CopyOnWrite, LittleDeadSpaceIsLeftUntilItPassesAQuarterOfTheFile) {
  TempDir dir;
  const auto path = dir / "data.grf";
  Contents contents = old_contents();
  contents["data/big.bin"] = random_bytes(40000, 8);  // most of the file, never replaced
  write_fresh_archive(path, contents);
  Contents update;
  update["data/c.bin"] = random_bytes(700, 31);
  ASSERT_TRUE(update_made_entries(path, made_of(update), false).status.ok());
  const Bytes updated = read_bytes(path);
  compact_if_worthwhile(path);
  EXPECT_EQ(read_bytes(path), updated);
  EXPECT_EQ(contents_of(path).value(), merged(contents, update));
}

TEST(CopyOnWrite, ANewArchiveAndAnAtomicUpdateAreWrittenWholeAsToday) {
  TempDir dir;
  const auto made = dir / "made.grf";
  ASSERT_TRUE(update_made_entries(made, made_of(old_contents()), false).status.ok());
  const auto fresh = dir / "fresh.grf";
  write_fresh_archive(fresh, old_contents());
  EXPECT_EQ(read_bytes(made), read_bytes(fresh));

  ASSERT_TRUE(update_made_entries(made, made_of(changes()), true).status.ok());
  write_fresh_archive(dir / "fresh_new.grf", merged(old_contents(), changes()));
  EXPECT_EQ(read_bytes(made), read_bytes(dir / "fresh_new.grf"));
  EXPECT_FALSE(std::filesystem::exists(atomic_temp_path(made)));
}

// An entry that could not be made stops the batch there: the ones before
// it are written, copy-on-write too.
TEST(CopyOnWrite, AnEntryThatFailedStopsTheBatchAfterTheOnesBefore) {
  TempDir dir;
  const auto path = dir / "data.grf";
  write_fresh_archive(path, old_contents());
  std::vector<Result<GrfEntry>> made;
  made.push_back(make_entry("data/first.txt", bytes_of("first")));
  made.push_back(Error("out of memory"));
  made.push_back(make_entry("data/never.txt", bytes_of("never")));
  const auto put = update_made_entries(path, std::move(made), false);
  EXPECT_EQ(put.applied, 1u);
  ASSERT_FALSE(put.status.ok());
  EXPECT_EQ(put.status.error().render(), "out of memory");
  auto expected = old_contents();
  expected["data/first.txt"] = bytes_of("first");
  EXPECT_EQ(contents_of(path).value(), expected);
}

// What copy-on-write leaves: dead bytes between entries and after the old
// table, entries out of name order, a table not right after the data. The
// reader takes every offset as it is, and its bounds checks still hold.
TEST(CopyOnWrite, TheReaderAcceptsDeadSpaceAndEntriesInAnyOrder) {
  TempDir dir;
  CraftedArchive crafted;
  const Bytes dead = random_bytes(2048, 5);
  crafted.data = dead;
  crafted.add_compressed("z/last.txt", Bytes(6000, 'z'));
  crafted.data.insert(crafted.data.end(), dead.begin(), dead.end());
  crafted.add_stored("a/first.bin", random_bytes(1500, 6));
  crafted.data.insert(crafted.data.end(), dead.begin(), dead.end());
  crafted.add_compressed("m/middle.txt", Bytes(3000, 'm'));
  crafted.records = {crafted.records[2], crafted.records[0], crafted.records[1]};
  crafted.write(dir / "data.grf");

  const auto archive = open_archive(dir / "data.grf");
  ASSERT_TRUE(archive.ok()) << archive.error().render();
  EXPECT_EQ(read_entry(*archive, "z/last.txt").value(), Bytes(6000, 'z'));
  EXPECT_EQ(read_entry(*archive, "a/first.bin").value(), random_bytes(1500, 6));
  EXPECT_EQ(read_entry(*archive, "m/middle.txt").value(), Bytes(3000, 'm'));
  std::vector<const GrfEntry*> entries;
  for (const auto& [name, entry] : archive->entries) entries.push_back(&entry);
  GrfHashScratch scratch;
  const auto digests = hash_entries(*archive, entries, scratch);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(digests[i].value(), hash_entry(*archive, entries[i]->name).value()) << entries[i]->name;
  }

  // An entry reaching into the table is still refused.
  crafted.records[0].aligned_size = 1u << 20;
  crafted.write(dir / "bad.grf");
  const auto bad = open_archive(dir / "bad.grf");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().render(), "GRF entry m/middle.txt data out of bounds");
}

}  // namespace
}  // namespace zu::test
