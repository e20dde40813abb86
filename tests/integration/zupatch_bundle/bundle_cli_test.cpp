// zupatch bundle create|list|extract run as a process: the listing format,
// extraction layout, key file rules and refusal of paths that leave the
// output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../unit/bundle/crafted_bundle.h"
#include "support/file_access.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "zu/hash.h"
#include "zu/signature.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

class BundleCli : public testing::Test {
 protected:
  // Stops each test before any run when the built tool is not at the path fixed at build time, so
  // a missing binary is reported as such and not as a run failure.
  void SetUp() override { ASSERT_TRUE(fs::exists(tool_)) << tool_; }

  // The tool with these arguments (split on spaces), no shell between.
  ToolRun zupatch(const std::string& args) { return run_zupatch(dir_.path(), words(args)); }

  // The 64 hex digits are 32 'a' then 32 '0', which is key_seed() in hex, so the public key
  // derived from key_seed() verifies what this key signs; others_may_read picks between a file
  // group and others can read and an owner-only one.
  void write_key(const std::string& name, bool others_may_read) {
    write_file(dir_ / name, std::string(32, 'a') + std::string(32, '0') + "\n");
    if (others_may_read) {
      let_others_read(dir_ / name);
    } else {
      restrict_to_owner(dir_ / name);
    }
  }

  TempDir dir_;
  fs::path tool_ = ZU_ZUPATCH_BIN;
};

// The seed held by the files write_key makes, so a test can derive the matching public key in
// process.
SigningSeed key_seed() {
  SigningSeed seed{};
  for (std::size_t i = 0; i < 16; ++i) seed[i] = 0xAA;  // "aa" x 16 then "00" x 16
  return seed;
}

TEST_F(BundleCli, CreateListExtract) {
  write_file(dir_ / "a.txt", "hello");
  write_file(dir_ / "s.spr", "sprite");
  write_key("key.hex", false);
  // One loose entry and two archive entries, one in "data.grf" and one in an archive named "-";
  // the same source file s.spr feeds both archive entries.
  const ToolRun created = zupatch(
      "bundle create out.zupatch --loose data/a.txt a.txt --grf data.grf data/x.spr s.spr "
      "--grf - y/z.spr s.spr --key key.hex --level 3");
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.err, "");
  // The word "key" must not appear on standard output.
  EXPECT_EQ(created.out.find("key"), std::string::npos);

  const std::string pubkey = to_hex(ed25519_public_key(key_seed()));
  const ToolRun listed = zupatch("bundle list out.zupatch --pubkey " + pubkey);
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Each listing line is path, kind (0 for loose, 1 for archive), archive name or "-", size in
  // bytes and content hash, separated by tabs; the archive named "-" prints the same as no
  // archive, and only the kind tells them apart.
  EXPECT_EQ(listed.out, "data/a.txt\t0\t-\t5\t" + hash_hex(as_bytes("hello")) + "\n" + "data/x.spr\t1\tdata.grf\t6\t" +
                            hash_hex(as_bytes("sprite")) + "\n" + "y/z.spr\t1\t-\t6\t" + hash_hex(as_bytes("sprite")) +
                            "\n");

  const ToolRun extracted = zupatch("bundle extract out.zupatch --out ex --pubkey " + pubkey);
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(read_file(dir_ / "ex" / "data" / "a.txt"), "hello");
  // Archive entries are extracted under a folder named after their archive, so the "-" archive
  // lands in ex/-.
  EXPECT_EQ(read_file(dir_ / "ex" / "data.grf" / "data" / "x.spr"), "sprite");
  EXPECT_EQ(read_file(dir_ / "ex" / "-" / "y" / "z.spr"), "sprite");

  // A seed differing from key_seed() in one byte gives another public key, so reading the bundle
  // must fail on its signature with status 1.
  SigningSeed other{};
  other[0] = 1;
  const ToolRun wrong_key = zupatch("bundle list out.zupatch --pubkey " + to_hex(ed25519_public_key(other)));
  EXPECT_EQ(wrong_key.status, 1);
  EXPECT_EQ(wrong_key.err, "error: read bundle out.zupatch: invalid signature\n");
}

TEST_F(BundleCli, KeyFileMustBePrivateAndWellFormed) {
  write_file(dir_ / "a.txt", "hello");
  write_key("shared.hex", true);
  // A key file that others may read is refused before any bundle file is written.
  const ToolRun shared = zupatch("bundle create out.zupatch --loose a a.txt --key shared.hex");
  EXPECT_EQ(shared.status, 1);
  EXPECT_EQ(shared.err,
            "error: key file shared.hex is readable by group or others; restrict it to its owner (chmod 600)\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.zupatch"));

  // Sixty-four uppercase digits are refused: only lowercase hex is taken.
  write_file(dir_ / "upper.hex", std::string(64, 'A') + "\n");
  restrict_to_owner(dir_ / "upper.hex");
  const ToolRun upper = zupatch("bundle create out.zupatch --loose a a.txt --key upper.hex");
  EXPECT_EQ(upper.status, 1);
  EXPECT_EQ(upper.err, "error: key file upper.hex must hold 64 lowercase hex digits and a line feed\n");
  // The refusal must not echo the key file's contents.
  EXPECT_EQ(upper.err.find("AAAA"), std::string::npos);
}

TEST_F(BundleCli, ExtractRefusesPathsThatLeaveTheFolderAndWritesNothing) {
  // Each case puts the bad path either in the entry path or in its archive name; the expected
  // messages show the path with backslash separators on every system.
  const struct {
    const char* path;
    const char* grf_name;
    const char* message;
  } cases[] = {
      {"../escape.txt", "", "path traversal not allowed: ..\\escape.txt"},
      {"/tmp/escape.txt", "", "absolute paths not allowed: \\tmp\\escape.txt"},
      {"x.txt", "../up.grf", "path traversal not allowed: ..\\up.grf"},
      {"C:/x.txt", "data.grf", "absolute paths not allowed: C:\\x.txt"},
  };
  for (const auto& c : cases) {
    CraftedBundle b;
    // A valid entry comes before the bad one, so a tool that wrote while it went would leave
    // ex/first.txt behind.
    b.entries = {entry_for("first.txt", "ok"), entry_for(c.path, "ok")};
    b.entries[1].grf_name = c.grf_name;
    // Kind 1 marks an archive entry whenever an archive name is set, 0 a loose one.
    b.entries[1].kind = *c.grf_name != '\0' ? 1 : 0;
    b.blob = raw_frame("ok");
    const Bytes file = b.build();
    write_file(dir_ / "evil.zupatch", std::string(file.begin(), file.end()));
    const ToolRun r = zupatch("bundle extract evil.zupatch --out ex");
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.err, std::string("error: extract ") + c.path + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "ex" / "first.txt")) << "written before every target was checked";
    EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
  }
}

}  // namespace
}  // namespace zu::test
