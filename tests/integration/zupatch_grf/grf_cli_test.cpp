// zupatch grf compact run as a process: an archive that updates changed
// copy-on-write (dead space, entries out of order, several tables behind it)
// comes out byte for byte as `grf create` and one `grf put` per entry write
// it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

std::string content_of(int seed, std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(seed % 3 == 0 ? 'a' + x % 4 : x);  // some compress, some do not
  }
  return out;
}

TEST(GrfCli, CompactGivesTheBytesOfANewArchiveWithTheSameEntries) {
  ASSERT_TRUE(fs::exists(ZU_ZUPATCH_BIN));
  TempDir dir;
  std::map<std::string, std::string> final_entries;
  ASSERT_EQ(run_zupatch(dir.path(), {"grf", "create", "updated.grf"}).status, 0);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "data/entry" + std::to_string(i) + ".bin";
    final_entries[name] = content_of(i, 900 + 600 * static_cast<std::size_t>(i));
    write_file(dir / "in.bin", final_entries[name]);
    ASSERT_EQ(run_zupatch(dir.path(), {"grf", "put", "updated.grf", name, "in.bin"}).status, 0);
  }
  // Updates replace some entries and add others, copy-on-write.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> names = {"data/entry" + std::to_string(round * 2) + ".bin",
                                      "data/added" + std::to_string(round) + ".txt"};
    std::vector<std::string> contents;
    std::vector<GrfNewEntry> entries;
    for (const auto& name : names)
      contents.push_back(content_of(100 + round * 7 + static_cast<int>(name.size()), 2500));
    for (std::size_t k = 0; k < names.size(); ++k) {
      final_entries[names[k]] = contents[k];
      entries.push_back({names[k], as_bytes(contents[k])});
    }
    ASSERT_TRUE(update_entries(dir / "updated.grf", entries, false).status.ok());
  }

  ASSERT_EQ(run_zupatch(dir.path(), {"grf", "create", "fresh.grf"}).status, 0);
  for (const auto& [name, content] : final_entries) {
    write_file(dir / "in.bin", content);
    ASSERT_EQ(run_zupatch(dir.path(), {"grf", "put", "fresh.grf", name, "in.bin"}).status, 0);
  }
  ASSERT_NE(read_file(dir / "updated.grf"), read_file(dir / "fresh.grf"));
  const auto compacted = run_zupatch(dir.path(), {"grf", "compact", "updated.grf"});
  ASSERT_EQ(compacted.status, 0) << compacted.err;
  EXPECT_EQ(read_file(dir / "updated.grf"), read_file(dir / "fresh.grf"));
  EXPECT_FALSE(fs::exists(atomic_temp_path(dir / "updated.grf")));

  // An archive that cannot be read is reported and left alone.
  write_file(dir / "broken.grf", "not an archive");
  const auto refused = run_zupatch(dir.path(), {"grf", "compact", "broken.grf"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("GRF too small"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(dir / "broken.grf"), "not an archive");
}

}  // namespace
}  // namespace zu::test
