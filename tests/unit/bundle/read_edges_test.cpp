// Files that are odd but valid, and hostile files that must fail cleanly:
// every prefix of a bundle, lying counts and sizes, and blobs that inflate far
// beyond what their entries use.
#include <gtest/gtest.h>

#include "crafted_bundle.h"
#include "zu/bundle.h"

namespace zu::test {
namespace {

TEST(ReadBundleEdges, OddButValidLayoutsAreAccepted) {
  CraftedBundle c;
  const std::string blob_text = "0123456789abcdef";
  c.entries = {
      entry_for("", "0123"),               // empty path
      entry_for("tail.bin", "cdef", 12),   // ends exactly at the end of the blob
      entry_for("shared.bin", "2345", 2),  // shares bytes with the first entry
      entry_for("nothing.bin", "", 16),    // empty content at the very end
  };
  c.entries[1].kind = 2;  // any non-zero kind is a GRF entry
  c.entries[1].grf_name = "data.grf";
  c.entries[2].kind = 1;              // GRF entry without a GRF name
  c.table_tail = {0xAA, 0xBB, 0xCC};  // ignored bytes after the last entry
  c.blob = raw_frame(blob_text.substr(0, 7));
  const Bytes second = raw_frame(blob_text.substr(7));
  c.blob.insert(c.blob.end(), second.begin(), second.end());
  c.trailer = {1, 2, 3, 4, 5};  // ignored bytes after the blob
  for (const bool sign : {false, true}) {
    c.sign = sign;
    auto bundle = read_bundle(c.build(), ed25519_public_key(test_seed()));
    ASSERT_TRUE(bundle.ok()) << bundle.error().render();
    const auto entries = bundle->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].path, "");
    EXPECT_EQ(entries[0].kind, BundleEntryKind::loose_file);
    EXPECT_FALSE(entries[0].grf_name.has_value());
    EXPECT_EQ(text_of(entries[0].content), "0123");
    EXPECT_EQ(entries[1].kind, BundleEntryKind::grf_entry);
    EXPECT_EQ(entries[1].grf_name, "data.grf");
    EXPECT_EQ(text_of(entries[1].content), "cdef");
    EXPECT_EQ(entries[2].kind, BundleEntryKind::grf_entry);
    EXPECT_FALSE(entries[2].grf_name.has_value());
    EXPECT_EQ(text_of(entries[2].content), "2345");
    EXPECT_TRUE(entries[3].content.empty());
    EXPECT_EQ(bundle->decompressed_size(), 16u);
  }
}

TEST(ReadBundleEdges, UnsignedBundleIgnoresTheKeyAndTrailingBytes) {
  CraftedBundle c = hello_bundle();
  c.trailer = Bytes(64, 0x55);  // looks like a signature but the flag is clear
  auto bundle = read_bundle(c.build(), ed25519_public_key(test_seed()));
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  EXPECT_EQ(text_of(bundle->entries()[0].content), "hello world");
  EXPECT_FALSE(bundle->signature_checked());  // only the manifest can vouch for it
}

TEST(ReadBundleEdges, SignedBundleWithoutKeyIsReadWithoutCheck) {
  CraftedBundle c = hello_bundle();
  c.sign = true;
  Bytes file = c.build();
  auto checked = read_bundle(file, ed25519_public_key(test_seed()));
  ASSERT_TRUE(checked.ok());
  EXPECT_TRUE(checked->signature_checked());
  file.back() ^= 0xFF;
  auto unchecked = read_bundle(file);
  ASSERT_TRUE(unchecked.ok());
  EXPECT_FALSE(unchecked->signature_checked());
  EXPECT_FALSE(read_bundle(file, ed25519_public_key(test_seed())).ok());
}

TEST(ReadBundleEdges, EmptyBlobHoldsOnlyEmptyEntries) {
  CraftedBundle c;
  c.entries = {entry_for("a", "")};
  auto bundle = read_bundle(c.build());
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  EXPECT_EQ(bundle->decompressed_size(), 0u);
  c.entries = {entry_for("a", "x")};
  auto failed = read_bundle(c.build());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().render(), "entry a out of blob bounds");
}

TEST(ReadBundleEdges, EveryPrefixOfABundleFailsCleanly) {
  for (const bool sign : {false, true}) {
    CraftedBundle c = hello_bundle();
    c.entries.push_back(entry_for("b/c.txt", "world", 6));
    c.entries.back().grf_name = "data.grf";
    c.sign = sign;
    const Bytes file = c.build();
    ASSERT_TRUE(read_bundle(file, ed25519_public_key(test_seed())).ok());
    for (std::size_t n = 0; n < file.size(); ++n) {
      // An exact-size copy, so that the sanitizers see any read past the end.
      const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(read_bundle(prefix, ed25519_public_key(test_seed())).ok()) << n;
      EXPECT_FALSE(read_bundle(prefix).ok()) << n;
    }
  }
}

TEST(ReadBundleEdges, BlobInflatingFarBeyondItsEntriesIsDecodedAndDropped) {
  // 512 RLE blocks of 128 KiB: 2 KiB of blob become 64 MiB, and no frame
  // declares its size. Only the first 16 bytes are kept.
  CraftedBundle c;
  c.entries = {entry_for("a", std::string(16, 'z'))};
  c.blob = rle_frame('z', 512, 128 * 1024, std::nullopt);
  auto bundle = read_bundle(c.build());
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  EXPECT_EQ(bundle->decompressed_size(), 64u << 20);
  EXPECT_EQ(text_of(bundle->entries()[0].content), std::string(16, 'z'));
}

TEST(ReadBundleEdges, TheTableIsVettedBeforeDecodingAndAnUnsignedBlobStopsAtItsEntries) {
  // The same 64 MiB of blob behind one 16-byte entry.
  CraftedBundle c;
  c.entries = {entry_for("a", std::string(16, 'z'))};
  c.blob = rle_frame('z', 512, 128 * 1024, std::nullopt);
  const auto file = c.build();
  int pieces = 0;
  BundleReadOptions options;
  options.keep_going = [&pieces] { return ++pieces > 0; };

  options.vet_table = [](std::span<const BundleTableEntry> table, bool signature_checked) -> Status {
    EXPECT_FALSE(signature_checked);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].path, "a");
    EXPECT_EQ(table[0].size, 16u);
    return Error("refused");
  };
  auto vetted = read_bundle(file, options);
  ASSERT_FALSE(vetted.ok());
  EXPECT_EQ(vetted.error().render(), "refused");
  EXPECT_EQ(pieces, 0);  // nothing was decoded

  options.vet_table = nullptr;
  options.cap_unsigned_blob = true;
  auto capped = read_bundle(file, options);
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().render(), "unsigned bundle blob larger than the 16 bytes its entries hold");
  EXPECT_LE(pieces, 1);  // stopped at the first piece past the promise

  options.cap_unsigned_blob = false;
  options.keep_going = [] { return false; };
  auto cancelled = read_bundle(file, options);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(cancelled.error().cancelled());
}

TEST(ReadBundleEdges, FramesWithoutDeclaredSizesGrowTheBlobAsTheyDecode) {
  // 5 MiB in two frames that do not say how large they are: the kept bytes
  // grow several times while the frames decode.
  const std::string content(5u << 20, 'z');
  CraftedBundle c;
  c.entries = {entry_for("big", content), entry_for("tail", "zz", content.size() - 2)};
  c.blob = rle_frame('z', 20, 128 * 1024, std::nullopt);
  append(c.blob, rle_frame('z', 20, 128 * 1024, std::nullopt));
  auto bundle = read_bundle(c.build());
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  EXPECT_EQ(bundle->decompressed_size(), content.size());
  EXPECT_TRUE(text_of(bundle->entries()[0].content) == content);
}

TEST(ReadBundleEdges, LyingSizesFailWithoutHugeAllocations) {
  // A frame that claims 4 GiB and an entry that claims 1 TiB: neither claim
  // is trusted with memory, and the decoder's or the bounds check's message
  // comes out.
  CraftedBundle c;
  c.entries = {entry_for("a", "zz")};
  c.entries[0].size = std::uint64_t{1} << 40;
  c.blob = rle_frame('z', 1, 100, UINT32_MAX);
  auto lying_frame = read_bundle(c.build());
  ASSERT_FALSE(lying_frame.ok());
  EXPECT_EQ(lying_frame.error().render(), "zstd decompress: Data corruption detected");

  c.blob = rle_frame('z', 1, 100, 100);
  auto lying_entry = read_bundle(c.build());
  ASSERT_FALSE(lying_entry.ok());
  EXPECT_EQ(lying_entry.error().render(), "entry a out of blob bounds");
}

TEST(ReadBundleEdges, OneWrongByteYieldsNoEntries) {
  CraftedBundle c;
  c.entries = {entry_for("good.txt", "good"), entry_for("bad.txt", "bad!", 4)};
  c.blob = raw_frame("goodbad?");
  auto bundle = read_bundle(c.build());
  ASSERT_FALSE(bundle.ok());
  EXPECT_EQ(bundle.error().render(), "hash mismatch for entry bad.txt");
}

}  // namespace
}  // namespace zu::test
