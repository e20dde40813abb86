// write_bundle -> read_bundle: what goes in comes out, signed or not, in one
// frame or many, and the writer's output is the same bytes every time.
#include <gtest/gtest.h>

#include <random>

#include "crafted_bundle.h"
#include "zu/bundle.h"

namespace zu::test {
namespace {

// An empty `grf_name` stands for "no GRF name", both when writing and when expect_same checks the
// result.
struct Item {
  std::string path;
  BundleEntryKind kind;
  std::string grf_name;
  std::string content;
};

// Keeps the order of `items`, and the table the reader returns follows that order.
std::vector<BundleSource> sources_of(const std::vector<Item>& items) {
  std::vector<BundleSource> out;
  for (const auto& i : items) out.push_back({i.path, i.kind, i.grf_name, as_bytes(i.content)});
  return out;
}

// A fixed seed gives the same text on every run, which the byte-identity tests need. Each char
// takes the low 8 bits of one draw, so the text barely compresses.
std::string random_text(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Compares entries by index, so it also checks that the table order is kept. The digest must equal
// the BLAKE3 hash of the expected content.
void expect_same(const Bundle& bundle, const std::vector<Item>& items) {
  ASSERT_EQ(bundle.entries().size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BundleEntry& e = bundle.entries()[i];
    EXPECT_EQ(e.path, items[i].path);
    EXPECT_EQ(e.kind, items[i].kind);
    if (items[i].grf_name.empty()) {
      EXPECT_FALSE(e.grf_name.has_value());
    } else {
      EXPECT_EQ(e.grf_name, items[i].grf_name);
    }
    EXPECT_EQ(text_of(e.content), items[i].content) << items[i].path;
    EXPECT_EQ(e.digest, blake3(as_bytes(items[i].content)));
  }
}

// The items cover a compressible run, random bytes, a non-ASCII path with backslashes, a GRF entry
// without a name, an empty file, and 70000 random bytes, which is larger than every frame size
// used below except the 1 GiB one.
const std::vector<Item> client_items = {
    {"data/texture/a.bmp", BundleEntryKind::grf_entry, "data.grf", std::string(5000, 'a') + "tail"},
    {"zuclient.exe", BundleEntryKind::loose_file, "", random_text(3000, 1)},
    {"data\\sprite\\ñandú.spr", BundleEntryKind::grf_entry, "", "sprite bytes"},
    {"empty.txt", BundleEntryKind::loose_file, "", ""},
    {"System/iteminfo.lub", BundleEntryKind::loose_file, "", random_text(70000, 2)},
};

TEST(BundleRoundTrip, UnsignedAndSignedReadBackInTableOrder) {
  const auto sources = sources_of(client_items);
  const SigningSeed seed = test_seed();
  const PublicKey key = ed25519_public_key(seed);

  BundleWriteOptions plain;
  plain.zstd_level = 3;
  auto unsigned_file = write_bundle(sources, plain);
  ASSERT_TRUE(unsigned_file.ok()) << unsigned_file.error().render();
  EXPECT_EQ((*unsigned_file)[10] & 0x02, 0);
  for (const auto& k : {std::optional<PublicKey>{}, std::optional<PublicKey>{key}}) {
    auto bundle = read_bundle(*unsigned_file, k);  // an unsigned bundle is read even when a key is given
    ASSERT_TRUE(bundle.ok()) << bundle.error().render();
    expect_same(*bundle, client_items);
  }

  BundleWriteOptions signing = plain;
  signing.signing_seed = seed;
  auto signed_file = write_bundle(sources, signing);
  ASSERT_TRUE(signed_file.ok()) << signed_file.error().render();
  // Signing appends exactly one 64-byte signature and changes the size of nothing else.
  EXPECT_EQ(signed_file->size(), unsigned_file->size() + 64);
  auto bundle = read_bundle(*signed_file, key);
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  expect_same(*bundle, client_items);

  (*signed_file)[signed_file->size() / 2] ^= 0x10;
  // One flipped bit in the middle of the signed bytes is enough to fail verification.
  auto tampered = read_bundle(*signed_file, key);
  ASSERT_FALSE(tampered.ok());
  EXPECT_EQ(tampered.error().render(), "invalid signature");
}

TEST(BundleRoundTrip, ManySmallFramesGiveTheSameEntries) {
  BundleWriteOptions options;
  options.zstd_level = 1;
  options.frame_size = 1000;  // entries straddle frame boundaries
  auto file = write_bundle(sources_of(client_items), options);
  ASSERT_TRUE(file.ok()) << file.error().render();
  auto bundle = read_bundle(*file);
  ASSERT_TRUE(bundle.ok()) << bundle.error().render();
  expect_same(*bundle, client_items);

  // At 1 GiB every item fits in one frame. The bytes differ from the 1000-byte framing, but the
  // decoded size does not.
  options.frame_size = std::size_t{1} << 30;
  auto one_frame = write_bundle(sources_of(client_items), options);
  ASSERT_TRUE(one_frame.ok());
  EXPECT_NE(*one_frame, *file);
  EXPECT_EQ(read_bundle(*one_frame)->decompressed_size(), bundle->decompressed_size());
}

TEST(BundleRoundTrip, EmptyBundleHasNoEntries) {
  for (const bool sign : {false, true}) {
    BundleWriteOptions options;
    // The key is passed in both rounds, so an unsigned empty bundle must also be accepted when a
    // key is given.
    if (sign) options.signing_seed = test_seed();
    auto file = write_bundle({}, options);
    ASSERT_TRUE(file.ok());
    auto bundle = read_bundle(*file, ed25519_public_key(test_seed()));
    ASSERT_TRUE(bundle.ok()) << bundle.error().render();
    EXPECT_TRUE(bundle->entries().empty());
    EXPECT_EQ(bundle->decompressed_size(), 0u);
  }
}

TEST(BundleRoundTrip, SameInputGivesSameBytes) {
  BundleWriteOptions options;
  // Signing is on, so the signature bytes must also come out the same each time; Ed25519
  // signatures are deterministic for a given seed and message.
  options.signing_seed = test_seed();
  options.frame_size = 4096;
  const auto first = write_bundle(sources_of(client_items), options);
  const auto second = write_bundle(sources_of(client_items), options);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, *second);
}

// Frames are compressed at once on several threads; the bytes must be those
// of one thread, or a republished bundle would get a new name and every
// player would download it again. Frame sizes cover frames inside one entry,
// frames joining several entries, and one frame for everything.
TEST(BundleRoundTrip, ThreadsCompressingFramesGiveTheSameBytes) {
  BundleWriteOptions options;
  options.signing_seed = test_seed();
  // 1000 bytes cut entries across frames, 4096 bytes joins small entries, and 1 GiB gives one
  // frame. One thread is the reference for 2, 3 and 16 threads, including more threads than
  // frames.
  for (const std::size_t frame_size : {std::size_t{1000}, std::size_t{4096}, std::size_t{1} << 30}) {
    options.frame_size = frame_size;
    options.threads = 1;
    const auto one = write_bundle(sources_of(client_items), options);
    ASSERT_TRUE(one.ok()) << one.error().render();
    for (const std::size_t threads : {2, 3, 16}) {
      options.threads = threads;
      const auto many = write_bundle(sources_of(client_items), options);
      ASSERT_TRUE(many.ok()) << many.error().render();
      EXPECT_EQ(*many, *one) << frame_size << " bytes a frame, " << threads << " threads";
    }
    auto bundle = read_bundle(*one, ed25519_public_key(test_seed()));
    ASSERT_TRUE(bundle.ok()) << bundle.error().render();
    expect_same(*bundle, client_items);
  }
}

TEST(BundleRoundTrip, IdenticalContentsAreStoredOnce) {
  // Two stored copies of 50000 random bytes could not fit under the 60000-byte limit checked
  // below, so passing shows one copy.
  const std::string big = random_text(50000, 3);  // incompressible: the blob shows every copy
  const std::vector<Item> items = {{"a.bin", BundleEntryKind::loose_file, "", big},
                                   {"b.bin", BundleEntryKind::grf_entry, "x.grf", big},
                                   {"c.bin", BundleEntryKind::loose_file, "", "other"}};
  auto file = write_bundle(sources_of(items));
  ASSERT_TRUE(file.ok());
  EXPECT_LT(file->size(), 60000u);
  auto bundle = read_bundle(*file);
  ASSERT_TRUE(bundle.ok());
  expect_same(*bundle, items);
  // The two entries point at the same decoded bytes, and the decoded size is 50000 + 5 = 50005,
  // not 100005.
  EXPECT_EQ(bundle->entries()[0].content.data(), bundle->entries()[1].content.data());
  EXPECT_EQ(bundle->decompressed_size(), big.size() + 5);
}

TEST(BundleRoundTrip, EntriesStayValidWhenTheBundleMoves) {
  auto file = write_bundle(sources_of(client_items));
  ASSERT_TRUE(file.ok());
  auto read = read_bundle(*file);
  ASSERT_TRUE(read.ok());
  // Move-constructing the bundle and then zeroing the file shows that entry contents live in
  // storage the bundle owns and that moving it keeps them valid.
  const Bundle moved = std::move(*read);
  file->assign(file->size(), 0);  // the entries must not point into the file
  expect_same(moved, client_items);
}

TEST(BundleWriter, RefusesWhatTheReaderOrTheLauncherWouldRefuse) {
  // The expected messages show paths turned into backslash form before the checks. They also show
  // the limits: paths up to 65535 bytes, GRF names up to 255, and zstd levels from -131072 to 22.
  const struct {
    BundleSource source;
    BundleWriteOptions options;
    std::string message;
  } cases[] = {
      {{"/etc/passwd", BundleEntryKind::loose_file, "", {}},
       {},
       "bundle entry /etc/passwd: absolute paths not allowed: \\etc\\passwd"},
      {{"data/../../x", BundleEntryKind::loose_file, "", {}},
       {},
       "bundle entry data/../../x: path traversal not allowed: data\\..\\..\\x"},
      {{"a.txt", BundleEntryKind::grf_entry, "C:\\data.grf", {}},
       {},
       "bundle entry a.txt: absolute paths not allowed: C:\\data.grf"},
      {{std::string(65536, 'a'), BundleEntryKind::loose_file, "", {}},
       {},
       "bundle entry " + std::string(65536, 'a') + ": path is 65536 bytes long, at most 65535 fit"},
      {{"a.txt", BundleEntryKind::grf_entry, std::string(256, 'g'), {}},
       {},
       "bundle entry a.txt: GRF name is 256 bytes long, at most 255 fit"},
      {{"a\xFF.txt", BundleEntryKind::loose_file, "", {}},
       {},
       "bundle entry a\xFF.txt: path has an invalid UTF-8 sequence at byte 1"},
      {{"a.txt", BundleEntryKind::loose_file, "", {}},
       {.signing_seed = {}, .zstd_level = 99, .frame_size = 1},
       "zstd level 99 is outside -131072..22"},
      {{"a.txt", BundleEntryKind::loose_file, "", {}},
       {.signing_seed = {}, .zstd_level = 3, .frame_size = 0},
       "frame size must be at least 1 byte"},
  };
  for (const auto& c : cases) {
    // A one-element span over the case's source avoids building a vector for each row.
    const auto file = write_bundle(std::span(&c.source, 1), c.options);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().render(), c.message);
  }
}

TEST(BundleWriter, LongestNamesFit) {
  // Both names sit exactly at their limits, 65535 and 255 bytes, one below the lengths refused
  // above.
  const std::vector<Item> items = {{std::string(65535, 'p'), BundleEntryKind::grf_entry, std::string(255, 'g'), "x"}};
  auto file = write_bundle(sources_of(items));
  ASSERT_TRUE(file.ok()) << file.error().render();
  auto bundle = read_bundle(*file);
  ASSERT_TRUE(bundle.ok());
  expect_same(*bundle, items);
}

}  // namespace
}  // namespace zu::test
