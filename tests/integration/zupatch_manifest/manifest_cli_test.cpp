// zupatch manifest canonical|sign|verify run as a process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_access.h"
#include "support/temp_dir.h"
#include "support/test_manifest.h"
#include "support/tool_run.h"
#include "zu/manifest.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets its own folder holding an owner-only key file with the test seed in hex and an
// unsigned example manifest m.json.
class ManifestCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(tool_)) << tool_;
    key_hex_ = to_hex(test_seed());
    write_file(dir_ / "key", key_hex_ + "\n");
    // Signing refuses key files that group or others may read, so the fixture's key must be
    // owner-only.
    restrict_to_owner(dir_ / "key");
    // m.json carries no signature, so verifying it fails with the "sin firma" error.
    write_file(dir_ / "m.json", write_manifest_json(example_manifest()));
  }

  // The tool with these arguments (split on spaces), no shell between.
  ToolRun zupatch(const std::string& args) {
    // Every run is checked for the private key's hex on both streams; a leak fails the test, yet
    // the result is still returned for the test's own checks.
    ToolRun r = run_zupatch(dir_.path(), words(args));
    EXPECT_EQ(r.out.find(key_hex_), std::string::npos) << "the private key was printed";
    EXPECT_EQ(r.err.find(key_hex_), std::string::npos) << "the private key was printed";
    return r;
  }

  // The public key matching test_seed(), in the hex form --pubkey takes.
  std::string pubkey() const { return to_hex(test_key()); }

  TempDir dir_;
  fs::path tool_ = ZU_ZUPATCH_BIN;
  std::string key_hex_;
};

TEST_F(ManifestCli, CanonicalPrintsExactlyTheSignedBytesWithoutCheckingTheSignature) {
  Manifest m = example_manifest();
  m.optional = ManifestOptional{};
  m.optional->signature = std::string(128, '0');  // not a valid signature
  // A non-ASCII character checks that the canonical output matches canonical_manifest_bytes beyond
  // plain ASCII too.
  m.optional->news_url = "https://example.org/ñ";
  write_file(dir_ / "odd.json", write_manifest_json(m));
  const auto run = zupatch("manifest canonical odd.json");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, canonical_manifest_bytes(m));
  // No trailing line feed is added: the output is exactly the bytes that are signed.
  EXPECT_FALSE(run.out.ends_with("\n"));

  write_file(dir_ / "broken.json", R"({"format_version":1})");
  const auto broken = zupatch("manifest canonical broken.json");
  EXPECT_EQ(broken.status, 1);
  // A manifest missing required fields fails at parsing, before any signature question, with
  // status 1.
  EXPECT_THAT(broken.err, StartsWith("error: parse manifest json: missing field"));
}

TEST_F(ManifestCli, SignThenVerify) {
  const auto to_stdout = zupatch("manifest sign m.json --key key");
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  // Parsing under the test key succeeds only if the printed manifest carries a valid signature.
  ASSERT_TRUE(parse_manifest(to_stdout.out, test_key()).ok());

  const auto to_file = zupatch("manifest sign m.json --key key -o signed.json");
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  // With -o the same bytes go to the file and nothing is printed.
  EXPECT_EQ(read_file(dir_ / "signed.json"), to_stdout.out);

  const auto verified = zupatch("manifest verify signed.json --pubkey " + pubkey());
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "ok\n");

  // Any change of a value breaks it.
  std::string text = read_file(dir_ / "signed.json");
  // "\"client_version\": 42" is exactly 20 characters, so only the number changes; the signed text
  // must hold it in this exact form, with one space after the colon.
  text.replace(text.find("\"client_version\": 42"), 20, "\"client_version\": 43");
  write_file(dir_ / "tampered.json", text);
  const auto tampered = zupatch("manifest verify tampered.json --pubkey " + pubkey());
  EXPECT_EQ(tampered.status, 1);
  EXPECT_EQ(tampered.err, "error: manifest signature invalid: invalid signature\n");
  EXPECT_EQ(tampered.out, "");
}

TEST_F(ManifestCli, VerifyReportsEveryErrorChain) {
  struct Case {
    std::string args;
    std::string error;
  };
  // Only the start of each error is compared, so the rest of the message, such as the system's
  // reason for a failed read, may vary.
  for (const auto& c :
       {Case{"manifest verify m.json --pubkey " + pubkey(),
             "error: manifest sin firma (se requiere optional.signature)"},
        Case{"manifest verify m.json --pubkey xyz", "error: invalid public key hex: "},
        Case{"manifest verify missing.json --pubkey " + pubkey(), "error: read missing.json: "},
        // A word starting with "/" is a path on every system, not a Windows-style option.
        Case{"manifest verify /zu-missing.json --pubkey " + pubkey(), "error: read /zu-missing.json: "}}) {
    const auto run = zupatch(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_THAT(run.err, StartsWith(c.error)) << c.args;
  }
}

TEST_F(ManifestCli, SigningRefusesUnsafeOrMalformedKeysAndInvalidManifests) {
  // open-key holds the valid key but others may read it; upper-key turns the first byte's digits
  // to uppercase; short-key drops two digits, leaving 62.
  write_file(dir_ / "open-key", key_hex_ + "\n");
  let_others_read(dir_ / "open-key");
  write_file(dir_ / "upper-key", "AB" + key_hex_.substr(2) + "\n");
  write_file(dir_ / "short-key", key_hex_.substr(2) + "\n");
  for (const char* name : {"upper-key", "short-key"}) restrict_to_owner(dir_ / name);
  Manifest bad = example_manifest();
  // A file path that climbs out of the game folder makes the manifest invalid, so signing must
  // refuse it.
  bad.files[0].path = "../../outside";
  write_file(dir_ / "bad.json", write_manifest_json(bad));
  struct Case {
    std::string args;
    std::string error;
  };
  for (const auto& c :
       {Case{"manifest sign m.json --key open-key", "readable by group or others"},
        Case{"manifest sign m.json --key upper-key", "must hold 64 lowercase hex digits and a line feed"},
        Case{"manifest sign m.json --key short-key", "must hold 64 lowercase hex digits and a line feed"},
        Case{"manifest sign m.json --key nothing", "error: read key file nothing: "},
        Case{"manifest sign m.json --key /zu-no-such-key", "error: read key file /zu-no-such-key: "},
        Case{"manifest sign bad.json --key key", "error: path traversal not allowed: "}}) {
    const auto run = zupatch(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.args;
    // No refusal may print a manifest or anything else on standard output.
    EXPECT_EQ(run.out, "") << c.args;
  }
}

}  // namespace
}  // namespace zu::test
