// What opening an archive reports, by kind: the decisions callers make on it
// (a repair sets aside only an archive whose bytes no longer parse) must not
// depend on the wording of the message.
#include <gtest/gtest.h>

#include "grf_fixture.h"
#include "runner/src/damaged_archive.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

struct KindCase {
  const char* label;
  std::optional<Bytes> (*make)();  // the file's bytes; nullopt: no file at all
  std::optional<ErrorKind> kind;   // nullopt: the archive opens
  bool set_aside;                  // what a repair does with it
};

CraftedArchive one_entry() {
  CraftedArchive archive;
  archive.add_stored("data\\a.txt", bytes_of("alpha"));
  return archive;
}

const KindCase kind_cases[] = {
    {"valid", [] { return std::optional(one_entry().build()); }, std::nullopt, false},
    {"missing", [] { return std::optional<Bytes>(); }, ErrorKind::io, false},
    {"too small", [] { return std::optional(bytes_of("Master of Magic")); }, ErrorKind::damaged_archive, true},
    {"wrong signature",
     [] {
       auto archive = one_entry();
       archive.signature = std::string("Not an archive!\0", 16);
       return std::optional(archive.build());
     },
     ErrorKind::damaged_archive, true},
    {"table not zlib",
     [] {
       auto archive = one_entry();
       archive.table = bytes_of("not a zlib stream at all");
       return std::optional(archive.build());
     },
     ErrorKind::damaged_archive, true},
    {"cut inside the table",
     [] {
       auto bytes = one_entry().build();
       bytes.resize(bytes.size() - 12);
       return std::optional(bytes);
     },
     ErrorKind::damaged_archive, true},
    {"unknown version",
     [] {
       auto archive = one_entry();
       archive.version = 0x300;
       return std::optional(archive.build());
     },
     ErrorKind::unsupported_version, false},
};

class OpenArchiveKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(OpenArchiveKind, ClassifiesTheFailureAndTheRepairFollowsTheKind) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = dir / "data.grf";
  const auto bytes = c.make();
  if (bytes) write_bytes(path, *bytes);

  const auto opened = open_archive(path);
  ASSERT_EQ(opened.ok(), !c.kind.has_value()) << (opened.ok() ? "opened" : opened.error().render());
  if (c.kind) {
    EXPECT_EQ(opened.error().kind(), *c.kind) << opened.error().render();
  }

  ASSERT_TRUE(set_aside_damaged_archive(path).ok());
  EXPECT_EQ(std::filesystem::exists(dir / "data.grf.damaged"), c.set_aside);
  EXPECT_EQ(std::filesystem::exists(path), bytes.has_value() && !c.set_aside);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenArchiveKind, ::testing::ValuesIn(kind_cases), label_of<KindCase>);

}  // namespace
}  // namespace zu::test
