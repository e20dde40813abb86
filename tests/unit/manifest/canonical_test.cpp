/*
 * Checks canonical_manifest_bytes, the byte string that signing covers. Members come in a fixed
 * order with no whitespace, and absent file members are written as null. The optional part is
 * written with its signature set to null, or as a plain null when nothing but the signature is
 * set. The writer tests sign each manifest, write it as indented JSON, then read it back and
 * verify it, expecting the same record.
 */
#include <gtest/gtest.h>

#include "support/test_manifest.h"
#include "zu/manifest.h"

namespace zu {
namespace {

TEST(CanonicalBytes, TheWorkedExampleWithOnlyASignature) {
  Manifest m = test::example_manifest();
  m.optional.emplace();
  // 128 hex characters is the length of a 64-byte signature. Only the signature is set, so the
  // optional part becomes null in the canonical bytes.
  m.optional->signature = std::string(128, 'a');
  EXPECT_EQ(canonical_manifest_bytes(m),
            std::string(R"({"format_version":1,"client_version":42,"published_at":"2026-01-01",)") +
                R"("base_url":"https://patch.example/files","default_grf":"data.grf","channel":null,)" +
                R"("files":[{"path":"data/a.txt","size":3,"hash":")" + test::hash_a +
                R"(","target":"filesystem","target_grf":null,"delivery":"raw","bundle":null,"raw":"files/a.txt"}],)" +
                R"("optional":null})");
  m.optional.reset();
  // 17 is the length of the tail ,"optional":null}. With no optional part at all, the bytes end
  // the same way as with a signature-only part.
  EXPECT_EQ(canonical_manifest_bytes(m).substr(canonical_manifest_bytes(m).size() - 17), R"(,"optional":null})");
}

TEST(CanonicalBytes, AnOptionalPartWithMoreThanTheSignatureIsWrittenWithSignatureNull) {
  Manifest m = test::example_manifest();
  m.optional.emplace();
  m.optional->news_url = "https://example.org/news";
  // The signature's value never reaches the canonical bytes, so a signature cannot cover itself.
  m.optional->signature = "ignored";
  const std::string bytes = canonical_manifest_bytes(m);
  EXPECT_TRUE(bytes.ends_with(
      R"("optional":{"patcher_min_version":null,"news_url":"https://example.org/news","signature":null}})"))
      << bytes;
}

TEST(CanonicalBytes, EveryMemberInItsOrderWithNullsOmissionsAndEscapes) {
  Manifest m;
  m.format_version = 1;
  m.client_version = 4294967295u;
  m.published_at = std::string("q\" b\\ s/ \b\f\n\r\t \x01\x1f\x7f \0 ñ €", 27);
  m.base_url = "https://h";
  m.default_grf = "g.grf";
  m.channel = "staging";
  ManifestFile f;
  f.path = "data\\x.spr";
  f.size = 18446744073709551615ull;
  f.hash = "blake3:ABC";
  f.target = FileTarget::grf;
  f.target_grf = "data.grf";
  f.delivery = DeliveryKind::bundle;
  f.bundle = "b/1.zpatch";
  m.files = {f, f};
  // The second copy has no target_grf, and it is written as null rather than left out.
  m.files[1].target_grf.reset();
  ManifestOptional o;
  o.patcher_min_version = "0.1.0";
  // News entries work the other way: an absent url or date is left out instead of written as null.
  o.news = std::vector<NewsEntry>{{"t1", std::nullopt, std::nullopt}, {"t2", "u", "d"}};
  // A release size of 0 is still written.
  o.patcher = PatcherRelease{"0.1.2", "https://h/p.exe", "h", 0};
  m.optional = o;
  const std::string file_grf =
      R"({"path":"data\\x.spr","size":18446744073709551615,"hash":"blake3:ABC","target":"grf",)"
      R"("target_grf":"data.grf","delivery":"bundle","bundle":"b/1.zpatch","raw":null})";
  const std::string file_nogrf =
      R"({"path":"data\\x.spr","size":18446744073709551615,"hash":"blake3:ABC","target":"grf",)"
      R"("target_grf":null,"delivery":"bundle","bundle":"b/1.zpatch","raw":null})";
  const std::string expected = std::string(R"({"format_version":1,"client_version":4294967295,)") +
                               R"("published_at":"q\" b\\ s/ \b\f\n\r\t \u0001\u001f)" + "\x7f \\u0000 ñ €\"," +
                               R"("base_url":"https://h","default_grf":"g.grf","channel":"staging","files":[)" +
                               file_grf + "," + file_nogrf +
                               R"(],"optional":{"patcher_min_version":"0.1.0","news_url":null,"signature":null,)" +
                               R"("news":[{"title":"t1"},{"title":"t2","url":"u","date":"d"}],)" +
                               R"("patcher":{"version":"0.1.2","url":"https://h/p.exe","hash":"h","size":0}}})";
  EXPECT_EQ(canonical_manifest_bytes(m), expected);
}

TEST(CanonicalBytes, AnEmptyNewsListIsKeptAndAnEmptyOptionalPartIsNull) {
  Manifest m = test::example_manifest();
  m.optional.emplace();
  // An optional part with nothing set is written as null. An empty news list that is present makes
  // the part non-empty, and it is written as [].
  EXPECT_TRUE(canonical_manifest_bytes(m).ends_with(R"("optional":null})"));
  m.optional->news.emplace();
  EXPECT_TRUE(canonical_manifest_bytes(m).ends_with(
      R"("optional":{"patcher_min_version":null,"news_url":null,"signature":null,"news":[]}})"));
}

TEST(ManifestWriter, PublishedTextReadsBackToTheSameRecordAndVerifies) {
  Manifest full = test::example_manifest();
  full.channel = "production";
  full.files.push_back(full.files[0]);
  // A backslash, a non-ASCII letter and quotes in a path must all survive writing and reading
  // back.
  full.files[1].path = "data\\ñ \"q\".spr";
  full.files[1].target = FileTarget::grf;
  full.files[1].target_grf = "data.grf";
  full.files[1].delivery = DeliveryKind::bundle;
  full.files[1].bundle = "b/1.zpatch";
  full.files[1].raw.reset();
  full.optional =
      ManifestOptional{"0.1.0", "https://n", std::nullopt, std::vector<NewsEntry>{{"t", std::nullopt, "2026-01-02"}},
                       PatcherRelease{"0.1.2", "https://h/p.exe", test::hash_a, 123}};
  Manifest empty_files = test::example_manifest();
  empty_files.files.clear();
  // The third manifest has no files, so an empty files array must round-trip too.
  for (Manifest m : {test::example_manifest(), full, empty_files}) {
    sign_manifest(m, test::test_seed());
    const std::string text = write_manifest_json(m);
    // The written text is indented, with the files member on its own line at two spaces.
    EXPECT_NE(text.find("\n  \"files\": ["), std::string::npos) << text;
    auto back = read_manifest(text);
    ASSERT_TRUE(back.ok()) << back.error().render();
    EXPECT_EQ(*back, m);
    // parse_manifest also checks the values and the signature, where read_manifest only reads the
    // record.
    auto verified = parse_manifest(text, test::test_key());
    ASSERT_TRUE(verified.ok()) << verified.error().render();
    EXPECT_EQ(*verified, m);
  }
}

TEST(ManifestWriter, SigningTwiceGivesTheSameSignature) {
  Manifest m = test::example_manifest();
  sign_manifest(m, test::test_seed());
  const auto first = m.optional->signature;
  sign_manifest(m, test::test_seed());  // the old signature is not part of the signed bytes
  EXPECT_EQ(m.optional->signature, first);
  // 128 hex characters encode the 64-byte signature.
  EXPECT_EQ(first->size(), 128u);
}

}  // namespace
}  // namespace zu
