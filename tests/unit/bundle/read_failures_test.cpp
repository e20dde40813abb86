// Every failure of read_bundle, each shown by one small crafted file, and the
// order in which the checks run when a file has several faults.
#include <gtest/gtest.h>

#include <functional>

#include "crafted_bundle.h"
#include "zu/bundle.h"

namespace zu::test {
namespace {

PublicKey test_key() { return ed25519_public_key(test_seed()); }

// A 32-byte string that does not decode to a curve point.
PublicKey invalid_point() {
  PublicKey key{};
  for (std::uint8_t y = 2;; ++y) {
    key[0] = y;
    if (!decode_ed25519_point(key).ok()) return key;
  }
}

// Takes the bytes by value and changes the copy; `at` throws std::out_of_range when `at` is past
// the end, so a case that names a byte beyond the file stops instead of writing outside it.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// Truncates to `n` bytes when the file is longer and pads with zero bytes when it is shorter; the
// cases use it only to cut.
Bytes first_bytes(Bytes bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

// One row of the failure table: `file` builds the bytes when the test runs, `key` is handed to
// read_bundle as is (nullopt reads without a signature check), and `message` must equal the
// rendered error exactly.
struct FailureCase {
  const char* name;
  std::function<Bytes()> file;
  std::optional<PublicKey> key;
  std::string message;  // the whole rendered chain
};

// GoogleTest calls this to print a parameter in failure output; printing only the name keeps it
// from dumping the function object and the key bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReadBundleFailure : public testing::TestWithParam<FailureCase> {};

// Each row builds a fresh file and compares the whole rendered chain. When two faults are planted
// together, the text shows which check ran first.
TEST_P(ReadBundleFailure, FailsWithItsMessage) {
  const Bytes file = GetParam().file();
  const auto result = read_bundle(file, GetParam().key);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().render(), GetParam().message);
}

// Starts from the valid hello bundle and applies one change, so each case differs from a file that
// reads cleanly only in what its lambda sets.
CraftedBundle with(const std::function<void(CraftedBundle&)>& change) {
  CraftedBundle b = hello_bundle();
  change(b);
  return b;
}

Bytes build(const std::function<void(CraftedBundle&)>& change) { return with(change).build(); }

// A signed hello bundle cut or padded to exactly `size` bytes, keeping its
// signed flag.
Bytes signed_of_size(std::size_t size) {
  // The header keeps the signed flag. Cutting removes bytes from the end, where the 64-byte
  // signature sits. Padding appends zero bytes.
  Bytes b = build([](CraftedBundle& c) { c.sign = true; });
  b.resize(size, 0);
  return b;
}

// Rows are grouped by the stage that rejects them: size, magic, version, signature, table offset,
// table entries, UTF-8, blob bounds, zstd, entry bounds, digests, key. Rows whose names say
// "Before" or "Decides" plant two faults to pin the order of the checks.
const FailureCase failure_cases[] = {
    {"Empty", [] { return Bytes{}; }, std::nullopt, "zupatch file too small"},
    {"ThirtyOneBytes", [] { return first_bytes(hello_bundle().build(), 31); }, std::nullopt, "zupatch file too small"},
    {"ThirtyTwoBytesWrongFirstByte", [] { return with_byte(first_bytes(hello_bundle().build(), 32), 0, 'z'); },
     std::nullopt, "invalid zupatch magic"},
    {"MagicVersionByteNotOne", [] { return with_byte(hello_bundle().build(), 7, 0x02); }, std::nullopt,
     "invalid zupatch magic"},
    {"VersionTwo", [] { return build([](CraftedBundle& c) { c.version = 2; }); }, std::nullopt,
     "unsupported zupatch version: 2"},
    {"VersionZeroBeforeSignature",
     [] {
       // This file has version 0, a key and a blob that is not zstd. The version message wins, so
       // the version is checked before the signature and before anything is decoded.
       return build([](CraftedBundle& c) {
         c.version = 0;
         c.sign = true;
         c.blob = {1, 2, 3};
       });
     },
     test_key(), "unsupported zupatch version: 0"},
    {"SignedNinetyFiveBytes", [] { return signed_of_size(95); }, test_key(), "missing signature"},
    {"SignedNinetyFiveBytesWithoutKey", [] { return signed_of_size(95); }, std::nullopt, "missing signature"},
    {"SignatureOverChangedByte",
     [] {
       // The byte is flipped after signing, so the layout still parses and only the signature
       // check can notice the change.
       Bytes b = build([](CraftedBundle& c) { c.sign = true; });
       b[40] ^= 0x01;  // inside the path
       return b;
     },
     test_key(), "invalid signature"},
    {"SignatureOfAnotherKey", [] { return build([](CraftedBundle& c) { c.sign = true; }); },
     [] {
       // This seed differs from the test seed in its first byte, so it yields a different key that
       // the test seed's signature cannot satisfy.
       SigningSeed other{};
       other[0] = 9;
       return ed25519_public_key(other);
     }(),
     "invalid signature"},
    {"SignatureCheckedBeforeTable",
     [] {
       // The table end is signed pointing 1 MiB into nowhere, then the last byte, inside the
       // signature, is flipped. The answer is "invalid signature", not "invalid table offset", so
       // verification comes before the table is located.
       Bytes b = build([](CraftedBundle& c) {
         c.sign = true;
         c.table_end = 1 << 20;
       });
       b[b.size() - 1] ^= 0x80;
       return b;
     },
     test_key(), "invalid signature"},
    {"TableEndPastFile", [] { return build([](CraftedBundle& c) { c.table_end = 1000; }); }, std::nullopt,
     "invalid table offset"},
    {"TableEndInsideSignature",
     [] {
       CraftedBundle c = hello_bundle();
       c.sign = true;
       // A signed file is its unsigned bytes plus 64 signature bytes, so this is where the data
       // ends. No key is passed, yet the signature bytes still do not count as table space.
       const std::size_t unsigned_length = c.build().size() - 64;
       c.table_end = unsigned_length + 1;  // past the data, inside the signature
       return c.build();
     },
     std::nullopt, "invalid table offset"},
    {"TableEndMaximum", [] { return build([](CraftedBundle& c) { c.table_end = UINT64_MAX; }); }, std::nullopt,
     "invalid table offset"},
    {"CountLargerThanTable",
     [] {
       // The header claims two entries but only one is present. Clearing the blob leaves no blob
       // bytes after the table that could be taken for a second entry.
       return build([](CraftedBundle& c) {
         c.entry_count = 2;
         c.blob.clear();
       });
     },
     std::nullopt, "truncated entry table"},
    {"LyingCountOfFourBillion",
     [] {
       return build([](CraftedBundle& c) {
         // A count of UINT32_MAX with one entry present ends in the same truncation message as a
         // count of two.
         c.entry_count = UINT32_MAX;
         c.blob.clear();
       });
     },
     std::nullopt, "truncated entry table"},
    {"OneByteLeftForLength",
     [] {
       return build([](CraftedBundle& c) {
         // The single tail byte stands where the second entry would start, too short for the field
         // the case name calls its length.
         c.entry_count = 2;
         c.table_tail = {0x00};
         c.blob.clear();
       });
     },
     std::nullopt, "truncated entry table"},
    {"TableEndBeforeHeaderEnd", [] { return build([](CraftedBundle& c) { c.table_end = 10; }); }, std::nullopt,
     "truncated entry table"},
    {"PathRunsPastTableEnd", [] { return build([](CraftedBundle& c) { c.table_end = 32 + 60 + 5 - 1; }); },
     std::nullopt, "truncated entry"},
    {"PathLengthBeyondTable",
     [] {
       Bytes b = hello_bundle().build();
       // Bytes 32 and 33, the first bytes after the 32-byte header, become 0xFF. The case name
       // calls this the path length, so the path asks for far more bytes than the table holds.
       b[32] = 0xFF;
       b[33] = 0xFF;
       return b;
     },
     std::nullopt, "truncated entry"},
    {"GrfNameRunsPastTableEnd",
     [] {
       return build([](CraftedBundle& c) {
         c.entries[0].grf_name = "data.grf";
         // "data.grf" is 8 bytes, so the table stops one byte before the GRF name ends.
         c.table_end = 32 + 60 + 5 + 8 - 1;
       });
     },
     std::nullopt, "truncated entry"},
    {"PathNotUtf8", [] { return build([](CraftedBundle& c) { c.entries[0].path = std::string("ab\xC3(", 4); }); },
     std::nullopt, "utf8 path: invalid UTF-8 sequence at byte 2"},
    {"PathWithSurrogate", [] { return build([](CraftedBundle& c) { c.entries[0].path = "\xED\xA0\x80"; }); },
     std::nullopt, "utf8 path: invalid UTF-8 sequence at byte 0"},
    {"PathCheckedBeforeGrfNameLength",
     [] {
       return build([](CraftedBundle& c) {
         // A 0xFF byte can never start valid UTF-8. The UTF-8 message wins over the truncated GRF
         // name, so the path is validated before the GRF name length is read.
         c.entries[0].path = "\xFF";
         c.entries[0].grf_name = "data.grf";
         c.table_end = 32 + 60 + 1 + 4;  // the name would run past the end too
       });
     },
     std::nullopt, "utf8 path: invalid UTF-8 sequence at byte 0"},
    {"GrfNameNotUtf8", [] { return build([](CraftedBundle& c) { c.entries[0].grf_name = "data\xC0\xAF.grf"; }); },
     std::nullopt, "utf8 grf name: invalid UTF-8 sequence at byte 4"},
    {"BlobPastFile", [] { return build([](CraftedBundle& c) { c.blob_length = 1000; }); }, std::nullopt,
     "invalid compressed blob bounds"},
    {"BlobEndOverflows", [] { return build([](CraftedBundle& c) { c.blob_length = UINT64_MAX - 50; }); }, std::nullopt,
     "invalid compressed blob bounds"},
    {"BlobIntoSignature",
     [] {
       CraftedBundle c = hello_bundle();
       c.sign = true;
       // One byte more than the blob would reach the first signature byte. This is rejected as out
       // of bounds, so the blob must end where the signature begins.
       c.blob_length = c.blob.size() + 1;
       return c.build();
     },
     test_key(), "invalid compressed blob bounds"},
    {"TableFaultBeforeBlobFault",
     [] {
       return build([](CraftedBundle& c) {
         // A lone 0x80 is an invalid path and the blob length is bad too. The table fault is
         // reported, so the whole table is read before the blob bounds are checked.
         c.entries[0].path = "\x80";
         c.blob_length = 1000;
       });
     },
     std::nullopt, "utf8 path: invalid UTF-8 sequence at byte 0"},
    {"BlobNotZstd", [] { return build([](CraftedBundle& c) { c.blob = {'n', 'o', 't', ' ', 'z', 's', 't', 'd'}; }); },
     std::nullopt, "zstd decompress: Unknown frame descriptor"},
    {"BlobCutInsideFrame", [] { return build([](CraftedBundle& c) { c.blob.pop_back(); }); },
     std::nullopt, "zstd decompress: incomplete frame"},
    {"BlobCutInsideFrameHeader", [] { return build([](CraftedBundle& c) { c.blob.resize(3); }); }, std::nullopt,
     "zstd decompress: incomplete frame"},
    {"SecondFrameBroken",
     [] {
       return build([](CraftedBundle& c) {
         // The first frame is whole. Only 7 bytes of a second valid frame are appended, so
         // decoding runs on past one good frame and fails in the next.
         const Bytes second = raw_frame("more");
         c.blob.insert(c.blob.end(), second.begin(), second.begin() + 7);
       });
     },
     std::nullopt, "zstd decompress: incomplete frame"},
    {"FrameLongerThanItDeclares",
     [] {
       return build([](CraftedBundle& c) {
         // One 1000-byte block in a frame that declares 10 bytes. The entry size is 0 so the entry
         // bounds cannot fail first and only the decoder's message can appear.
         c.blob = rle_frame('x', 1, 1000, 10);
         c.entries[0].size = 0;
       });
     },
     std::nullopt, "zstd decompress: Data corruption detected"},
    {"FrameShorterThanItDeclares",
     [] {
       return build([](CraftedBundle& c) {
         // The reverse of the case above: 10 bytes decoded against 1000 declared, which draws the
         // same decoder message.
         c.blob = rle_frame('x', 1, 10, 1000);
         c.entries[0].size = 0;
       });
     },
     std::nullopt, "zstd decompress: Data corruption detected"},
    {"DecoderFaultBeforeBoundsFault",
     [] {
       return build([](CraftedBundle& c) {
         // The offset of 100 is out of bounds, and zeroing the first blob byte breaks the frame
         // header. The decoder's message wins, so the blob is decoded before entries are
         // bounds-checked.
         c.entries[0].offset = 100;
         c.blob[0] = 0;
       });
     },
     std::nullopt, "zstd decompress: Unknown frame descriptor"},
    {"EntryEndsOneBytePastBlob", [] { return build([](CraftedBundle& c) { c.entries[0].offset = 1; }); }, std::nullopt,
     "entry a.txt out of blob bounds"},
    {"EntrySizeOneTooLarge", [] { return build([](CraftedBundle& c) { c.entries[0].size = 12; }); }, std::nullopt,
     "entry a.txt out of blob bounds"},
    {"EntryOffsetPlusSizeOverflows",
     [] {
       return build([](CraftedBundle& c) {
         // In 64 bits, UINT64_MAX + 2 wraps to 1, which lies inside the 11-byte blob. The case
         // passes only if the bounds check does not rely on the wrapped sum.
         c.entries[0].offset = UINT64_MAX;
         c.entries[0].size = 2;
       });
     },
     std::nullopt, "entry a.txt out of blob bounds"},
    {"EntrySizeHuge", [] { return build([](CraftedBundle& c) { c.entries[0].size = UINT64_MAX; }); }, std::nullopt,
     "entry a.txt out of blob bounds"},
    {"BoundsMessageShowsPathAsStored",
     [] {
       return build([](CraftedBundle& c) {
         // Backslash and capitals appear in the message exactly as stored, so the error text does
         // not normalise the path.
         c.entries[0].path = "data/Sub\\X.txt";
         c.entries[0].size = 99;
       });
     },
     std::nullopt, "entry data/Sub\\X.txt out of blob bounds"},
    {"ContentByteChanged", [] { return build([](CraftedBundle& c) { c.blob.back() = 'D'; }); }, std::nullopt,
     "hash mismatch for entry a.txt"},
    {"DigestOfOtherContent",
     [] { return build([](CraftedBundle& c) { c.entries[0].digest = blake3(as_bytes("hello worle")); }); },
     std::nullopt, "hash mismatch for entry a.txt"},
    {"FirstFailingEntryInTableOrderDecides",
     [] {
       return build([](CraftedBundle& c) {
         // "first.txt" gets a broken digest and "a.txt", now second, gets size 500. The hash fault
         // of the first entry is reported, so each entry passes all its checks before the next one
         // is looked at.
         c.entries.insert(c.entries.begin(), entry_for("first.txt", "hello"));
         c.entries[0].digest[0] ^= 1;
         c.entries[1].size = 500;
       });
     },
     std::nullopt, "hash mismatch for entry first.txt"},
    {"InvalidKeyPoint", [] { return build([](CraftedBundle& c) { c.sign = true; }); }, invalid_point(),
     "invalid public key: point is not on the curve"},
};

// The generator names each instance after its case. GoogleTest needs these names to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReadBundleFailure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

}  // namespace
}  // namespace zu::test
