// Broken and lying archives: every cut and many random changes give an
// error or a usable archive, never a crash, an over-read or a write.
#include <gtest/gtest.h>

#include <random>

#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

CraftedArchive sample() {
  CraftedArchive a;
  a.add_stored("data/plain.txt", random_bytes(700, 1));
  a.add_compressed("Data\\Packed.BIN", Bytes(3000, 'p'));
  a.add_compressed("data/other.bin", random_bytes(2000, 2));
  a.add_stored("z", bytes_of("z"));
  return a;
}

// Every entry's content or error message.
std::map<std::string, std::string> read_all(const GrfArchive& archive) {
  std::map<std::string, std::string> out;
  for (const auto& [name, entry] : archive.entries) {
    auto content = read_entry(archive, name);
    out[name] = content.ok() ? std::string(content->begin(), content->end()) : "error: " + content.error().render();
  }
  return out;
}

TEST(GrfBadInput, EveryCutFailsAndIsLeftAlone) {
  TempDir dir;
  const Bytes whole = sample().build();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    write_bytes(dir / "cut.grf", cut);
    ASSERT_FALSE(open_archive(dir / "cut.grf").ok()) << size;
    ASSERT_FALSE(put_entry(dir / "cut.grf", "new", bytes_of("n"), false).ok()) << size;
    ASSERT_EQ(read_bytes(dir / "cut.grf"), cut) << size;
  }
}

// Random changes to the file, and to the table before it is compressed (so
// that lying fields get past the decompressor). Whatever opens must read
// the same after an in-place put as before it.
TEST(GrfBadInput, RandomChangesNeverBreakTheReaderOrTheWriter) {
  TempDir dir;
  const auto path = dir / "data.grf";
  const CraftedArchive base = sample();
  const Bytes table = raw_table(base.records);
  std::mt19937 rng(7);
  int opened = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes file;
    if (round % 2 == 0) {
      file = base.build();
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
        file[rng() % file.size()] = static_cast<std::uint8_t>(rng());
    } else {
      CraftedArchive lying = base;
      Bytes changed = table;
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
        changed[rng() % changed.size()] = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
      }
      if (rng() % 5 == 0) changed.resize(rng() % changed.size());
      lying.table = zlib(changed);
      file = lying.build();
    }
    write_bytes(path, file);
    std::map<std::string, std::string> before;
    if (auto archive = open_archive(path); archive.ok()) {
      before = read_all(*archive);
    } else {
      ASSERT_FALSE(put_entry(path, "new", bytes_of("n"), false).ok());
      ASSERT_EQ(read_bytes(path), file);
      continue;
    }
    ++opened;
    ASSERT_TRUE(put_entry(path, "zzz-new", bytes_of("n"), false).ok()) << round;
    auto after = open_archive(path);
    ASSERT_TRUE(after.ok()) << round << ": " << after.error().render();
    auto contents = read_all(*after);
    EXPECT_EQ(contents["zzz-new"], "n");
    contents.erase("zzz-new");
    ASSERT_EQ(contents, before) << round;
  }
  EXPECT_GT(opened, 100);
}

}  // namespace
}  // namespace zu::test
