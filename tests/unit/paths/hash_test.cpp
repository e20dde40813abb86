/*
 * Checks BLAKE3 hashing three ways against a JSON fixture of known digests: one call on the bytes,
 * a hasher fed in 1000-byte pieces, and hash_file on a written copy. It also checks that hash_file
 * streams large files and stops between pieces once its cancel callback turns true. Finally it
 * checks that hex digest text parses, with or without a lower-case prefix, and verifies against
 * data.
 */
#include "zu/hash.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include "support/temp_dir.h"

namespace zu {
namespace {

// Byte i is i mod 251, so the values run 0..250 and byte 251 is 0 again; the fixture's digests are
// compared against this input.
Bytes pattern(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

TEST(Blake3, MatchesOfficialVectorsInOneShotStreamingAndFromFile) {
  simdjson::dom::parser parser;
  auto doc = parser.load(test::fixture("vectors/blake3_test_vectors.json").string());
  ASSERT_FALSE(doc.error());
  test::TempDir dir;
  int cases = 0;
  for (auto c : doc["cases"].get_array()) {
    const auto len = static_cast<std::size_t>(c["input_len"].get_uint64().value());
    // Only the first 64 hex characters, one 32-byte digest, are compared, so longer fixture text
    // still matches.
    const std::string expected(std::string_view(c["hash"].get_string().value()).substr(0, 64));
    const Bytes input = pattern(len);
    EXPECT_EQ(hash_hex(input), expected) << "len " << len;

    Blake3Hasher pieces;  // uneven pieces exercise the chunk boundaries
    // The last piece is shorter: a length of 2500 gives 1000, 1000 and 500. A zero length feeds
    // nothing, so finalize alone must give the digest.
    for (std::size_t at = 0; at < len; at += 1000)
      pieces.update(ByteView(input).subspan(at, std::min<std::size_t>(1000, len - at)));
    EXPECT_EQ(to_hex(pieces.finalize()), expected) << "len " << len;

    const auto file = dir / ("v" + std::to_string(len));
    test::write_file(file, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
    auto from_file = hash_file(file);
    ASSERT_TRUE(from_file.ok());
    EXPECT_EQ(to_hex(*from_file), expected) << "len " << len;
    ++cases;
  }
  // A fixed count catches a fixture that lost cases or an array that yielded none.
  EXPECT_EQ(cases, 35);
}

TEST(Blake3, HashFileStreamsFilesLargerThanOneChunk) {
  test::TempDir dir;
  // This is 3 × 1048576 + 5 = 3145733 bytes, which is not a whole number of MiB.
  const Bytes content = pattern((3u << 20) + 5);
  test::write_file(dir / "big", std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  auto digest = hash_file(dir / "big");
  ASSERT_TRUE(digest.ok());
  EXPECT_EQ(*digest, blake3(content));
  EXPECT_FALSE(hash_file(dir / "missing").ok());
}

// The cancel is asked between pieces: a large file (mapped in windows) and a
// small one (read in buffer-sized reads) both stop within one piece of the
// question turning true, with the cancelled kind; one never asked to stop
// gives the digest of its content.
TEST(Blake3, HashFileStopsBetweenPiecesWhenCancelled) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t buffer;
  };
  // The small file with a 4096-byte buffer needs 74 reads, since 300000 / 4096 is about 73.2.
  for (const Case c : {Case{"mapped", std::size_t{48} << 20, hash_read_buffer_size}, Case{"read", 300000, 4096}}) {
    SCOPED_TRACE(c.name);
    const Bytes content = pattern(c.size);
    const auto path = dir.path() / c.name;
    test::write_file(path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    std::vector<std::byte> buffer(c.buffer);

    int asked = 0;
    const auto stopped = hash_file(path, buffer, [&] { return ++asked >= 2; });
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.error().cancelled());
    EXPECT_EQ(stopped.error().render(), hashing_cancelled().render());
    EXPECT_EQ(asked, 2);  // stopped at the second question, not at the end of the file

    int never = 0;
    // Since ++never < 0 is never true, the callback only counts how often it was asked.
    const auto whole = hash_file(path, buffer, [&] { return ++never < 0; });
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(*whole, blake3(content));
    EXPECT_GT(never, 2);  // asked all along
  }
}

TEST(HashText, ParsesPrefixAndEitherCaseAndReportsErrors) {
  const std::string hex = hash_hex(as_bytes("abc"));
  std::string upper = hex;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Digest want = blake3(as_bytes("abc"));
  for (const std::string& text : {hex, "blake3:" + hex, upper, "blake3:" + upper}) {
    auto parsed = parse_hash_hex(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(*parsed, want);
  }

  struct Case {
    std::string text;
    std::string rendered;
  };
  std::string with_g = hex;
  with_g[10] = 'g';
  // "BLAKE3:" is upper case, so it is not taken as the prefix; 'B' passes as a hex digit and 'L'
  // then fails. A bad character or an odd digit count is reported before the length check, which
  // counts bytes: 66 hex characters give 33.
  const Case bad[] = {
      {"BLAKE3:" + hex, "invalid hash hex: Invalid character 'L' at position 1"},
      {with_g, "invalid hash hex: Invalid character 'g' at position 10"},
      {hex.substr(1), "invalid hash hex: Odd number of digits"},
      {hex + "ab", "hash must be 32 bytes (64 hex chars), got 33"},
      {hex.substr(2), "hash must be 32 bytes (64 hex chars), got 31"},
      {"", "hash must be 32 bytes (64 hex chars), got 0"},
  };
  for (const auto& c : bad) {
    auto parsed = parse_hash_hex(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().render(), c.rendered);
  }
}

TEST(HashText, VerifyHashComparesDigestsAndShowsBothInLowerCase) {
  EXPECT_TRUE(verify_hash({}, hash_hex({})).ok());
  const std::string abc = hash_hex(as_bytes("abc"));
  std::string upper = abc;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(verify_hash(as_bytes("abc"), "blake3:" + upper).ok());
  auto mismatch = verify_hash(as_bytes("abd"), "blake3:" + upper);
  ASSERT_FALSE(mismatch.ok());
  // Both sides are shown in lower case without the prefix, even though the expected digest was
  // given upper case with "blake3:".
  EXPECT_EQ(mismatch.error().render(), "hash mismatch: expected " + abc + ", got " + hash_hex(as_bytes("abd")));
  EXPECT_EQ(verify_hash(as_bytes("abc"), "zz").error().render(),
            "invalid hash hex: Invalid character 'z' at position 0");
}

}  // namespace
}  // namespace zu
