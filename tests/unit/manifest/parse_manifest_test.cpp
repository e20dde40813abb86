/*
 * Checks parse_manifest, which reads manifest JSON, checks its values in a fixed order, and
 * verifies an Ed25519 signature over the canonical bytes of the parsed record. Any spelling of the
 * same values therefore verifies, and any changed value fails. Most cases sign a known record,
 * write it, then edit the text with replaced. Other tests cover refused duplicate listings,
 * replacement of invalid UTF-8, integer limits, reading without checks, and the order of manifest
 * URLs by channel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/test_manifest.h"
#include "zu/build_config.h"
#include "zu/manifest.h"

namespace zu {
namespace {

using ::testing::StartsWith;

// Replaces the first `from` in `text` (which must be there) by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // A missing pattern is reported through EXPECT_NE, so a pattern that no longer matches shows up
  // as a failure instead of leaving the text silently unchanged.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The signature of the example manifest with news, a release and a channel.
Manifest rich_manifest() {
  // The optional part is filled by position: no patcher_min_version, a news URL, no signature, one
  // news entry with a non-ASCII title and no url, and a release of size 0.
  Manifest m = test::example_manifest();
  m.optional = ManifestOptional{std::nullopt, "https://example.org/news", std::nullopt,
                                std::vector<NewsEntry>{{"Ñandú", std::nullopt, "2026-01-01"}},
                                PatcherRelease{"0.1.2", "https://h/p.exe", test::hash_a, 0}};
  return m;
}

std::string signature_of(Manifest m) {
  // m is taken by value, so signing here leaves the caller's record unchanged. The signature comes
  // back as hex text.
  sign_manifest(m, test::test_seed());
  return *m.optional->signature;
}

// The same record as rich_manifest() written in many ways: the signature
// covers the parsed values, not the text.
TEST(ParseManifest, SpellingOfTheTextDoesNotMatter) {
  // The signature is made once from the record, and every text variant below must verify against
  // it.
  const std::string sig = signature_of(rich_manifest());
  // The file and optional texts leave out members that are null or zero, such as channel,
  // target_grf, bundle and the release size.
  const std::string file = std::string(R"({"path":"data/a.txt","size":3,"hash":")") + test::hash_a +
                           R"(","target":"filesystem","delivery":"raw","raw":"files/a.txt"})";
  const std::string optional =
      R"({"news_url":"https://example.org/news","news":[{"title":"Ñandú","date":"2026-01-01"}],)"
      R"("patcher":{"version":"0.1.2","url":"https://h/p.exe","hash":")" +
      std::string(test::hash_a) + R"("},"signature":")" + sig + R"("})";
  const std::string compact = R"({"format_version":1,"client_version":42,"published_at":"2026-01-01",)"
                              R"("base_url":"https://patch.example/files","default_grf":"data.grf","files":[)" +
                              file + R"(],"optional":)" + optional + "}";
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"compact, members left out", compact},
      {"members reordered",
       R"({"optional":)" + optional + R"(,"files":[)" + file +
           R"(],"default_grf":"data.grf","base_url":"https://patch.example/files","published_at":"2026-01-01",)"
           R"("client_version":42,"format_version":1})"},
      {"white space", " \r\n\t" + replaced(replaced(compact, ":", " :\n "), ",", " ,\t") + "\n\n "},
      {"nulls for absent members",
       replaced(replaced(compact, R"("files")", R"("channel":null,"files")"), R"("raw":"files/a.txt")",
                R"("raw":"files/a.txt","bundle":null,"target_grf":null)")},
      {"unknown members",
       replaced(replaced(replaced(compact, "{", R"({"x_extra":{"deep":[1,2,{"a":null}]},"x_extra2":"s",)"),
                         R"("size":3)", R"("size":3,"comment":"unknown","comment2":[true])"),
                R"("news_url")", R"("unknown":1e300,"news_url")")},
      {"\\u escapes",
       replaced(replaced(replaced(compact, "data/a.txt", R"(data\/a\u002etxt)"), "Ñandú", R"(\u00d1and\u00FA)"),
                R"("default_grf":"data.grf")", R"("default_grf":"\u0064ata.grf")")},
      {"signature in upper case, padded", replaced(
                                              compact, sig,
                                              R"( \n\t\u3000)" +
                                                  [&] {
                                                    std::string upper = sig;
                                                    // Hex letters become upper case, and digits stay as
                                                    // they are.
                                                    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
                                                    return upper;
                                                  }() +
                                                  R"(\r\n )")},
      {"release size written as 0", replaced(compact, R"(")" + std::string(test::hash_a) + R"("},"signature")",
                                             R"(")" + std::string(test::hash_a) + R"(","size":0},"signature")")},
  };
  for (const auto& [name, text] : texts) {
    const auto parsed = parse_manifest(text, test::test_key());
    ASSERT_TRUE(parsed.ok()) << name << ": " << parsed.error().render() << "\n" << text;
    Manifest expected = rich_manifest();
    // The signature string is kept as received, padding and case included, so it is copied over
    // before comparing. Every other member must equal the record.
    expected.optional->signature = parsed->optional->signature;  // kept as received
    EXPECT_EQ(*parsed, expected) << name;
  }
}

TEST(ParseManifest, AnyChangedValueBreaksTheSignature) {
  Manifest m = rich_manifest();
  m.channel = "production";
  const std::string text = test::signed_text(m);
  // The untouched text verifies, so each failure below comes from its one edit.
  ASSERT_TRUE(parse_manifest(text, test::test_key()).ok());
  // Each pattern matches the indented text written by signed_text, with one space after the colon.
  // The null-to-value edits show that null and a value are signed differently.
  const std::pair<std::string_view, std::string_view> changes[] = {
      {R"("client_version": 42)", R"("client_version": 43)"},
      {R"("published_at": "2026-01-01")", R"("published_at": "2026-01-02")"},
      {R"("default_grf": "data.grf")", R"("default_grf": "other.grf")"},
      {R"("base_url": "https://patch.example/files")", R"("base_url": "https://patch.example/other")"},
      {R"("channel": "production")", R"("channel": null)"},
      {R"("size": 3)", R"("size": 4)"},
      {R"("target_grf": null)", R"("target_grf": "data.grf")"},
      {R"("raw": "files/a.txt")", R"("raw": "files/b.txt")"},
      {R"("news_url": "https://example.org/news")", R"("news_url": null)"},
      {R"("title": "Ñandú")", R"("title": "Nandu")"},
      {R"("date": "2026-01-01")", R"("date": null)"},
      {R"("version": "0.1.2")", R"("version": "0.1.3")"},
      {R"("size": 0)", R"("size": 1)"},
      {R"("patcher_min_version": null)", R"("patcher_min_version": "0.1.0")"},
  };
  for (const auto& [from, to] : changes) {
    const auto parsed = parse_manifest(replaced(text, from, to), test::test_key());
    // Every edit gives the same signature message, so none of these values trips an earlier check.
    ASSERT_FALSE(parsed.ok()) << to;
    EXPECT_EQ(parsed.error().render(), "manifest signature invalid: invalid signature") << to;
  }
  // Another key, and a key that is not a curve point.
  SigningSeed other = test::test_seed();
  // Flipping one bit of the seed derives a different, valid key, so the failure is a plain
  // mismatch.
  other[0] ^= 1;
  EXPECT_EQ(parse_manifest(text, ed25519_public_key(other)).error().render(),
            "manifest signature invalid: invalid signature");
  PublicKey not_a_point{};
  // This key does not decode as a curve point. The error chain names the bad key instead of
  // reporting a mismatch, and it has a third, underlying entry.
  not_a_point[0] = 2;
  const auto bad_key = parse_manifest(text, not_a_point);
  ASSERT_FALSE(bad_key.ok());
  EXPECT_EQ(bad_key.error().chain()[0], "manifest signature invalid");
  EXPECT_EQ(bad_key.error().chain()[1], "invalid public key");
  EXPECT_EQ(bad_key.error().chain().size(), 3u);
}

// Each hostile or broken manifest gives its message, checked in this order:
// JSON and record rules, format version, base URL, paths and hashes, then
// the signature.
TEST(ParseManifest, BrokenManifestsGiveTheirMessages) {
  // good is the signed text of the example manifest, which every case below edits.
  const std::string good = test::signed_text(test::example_manifest());
  const std::string sig = signature_of(test::example_manifest());
  const std::string hash = test::hash_a;
  struct Case {
    std::string text;
    std::string error;  // the whole rendered error, or its beginning when it ends with "…"
  };
  // Integers written as floats or exponents, values one past the unsigned 32-bit and 64-bit
  // limits, wrong types, enum names in the wrong case and 100000 nested arrays all fail while
  // parsing. A well-formed signature of zeros gets through to verification and fails there.
  const std::vector<Case> cases = {
      {"", "parse manifest json: …"},
      {"not json", "parse manifest json: …"},
      {good + " x", "parse manifest json: trailing characters …"},
      {good + "{}", "parse manifest json: trailing characters …"},
      {"[1,42]", "parse manifest json: invalid type: expected struct Manifest"},
      {"null", "parse manifest json: invalid type: expected struct Manifest"},
      {replaced(good, R"("files")", R"("x_files")"), "parse manifest json: missing field `files`"},
      {replaced(good, R"("format_version": 1,)", ""), "parse manifest json: missing field `format_version`"},
      {replaced(good, R"("client_version": 42)", R"("client_version": 42, "client_version": 42)"),
       "parse manifest json: duplicate field `client_version`"},
      {replaced(good, R"("size": 3)", R"("size": 3, "hash": "x")"), "parse manifest json: duplicate field `hash`"},
      {replaced(good, R"("signature")", R"("signature": null, "signature")"),
       "parse manifest json: duplicate field `signature`"},
      {replaced(good, R"("format_version": 1)", R"("format_version": 1.0)"), "parse manifest json: …"},
      {replaced(good, R"("format_version": 1)", R"("format_version": 1e0)"), "parse manifest json: …"},
      {replaced(good, R"("client_version": 42)", R"("client_version": -1)"), "parse manifest json: …"},
      {replaced(good, R"("client_version": 42)", R"("client_version": 4294967296)"), "parse manifest json: …"},
      {replaced(good, R"("size": 3)", R"("size": 18446744073709551616)"), "parse manifest json: …"},
      {replaced(good, R"("size": 3)", R"("size": "3")"), "parse manifest json: …"},
      {replaced(good, R"("size": 3)", R"("size": null)"), "parse manifest json: …"},
      {replaced(good, R"("published_at": "2026-01-01")", R"("published_at": null)"), "parse manifest json: …"},
      {replaced(good, R"("files": [)", R"("files": [7,)"), "parse manifest json: …"},
      {replaced(good, R"("files": [)", R"("files": {"a": [)") + "}", "parse manifest json: …"},
      {replaced(good, R"("target": "filesystem")", R"("target": "GRF")"), "parse manifest json: unknown variant …"},
      {replaced(good, R"("delivery": "raw")", R"("delivery": "Raw")"), "parse manifest json: unknown variant …"},
      {replaced(good, R"("delivery": "raw")", R"("delivery": 1)"), "parse manifest json: …"},
      {replaced(good, R"("optional": {)", R"("optional": {"news": {}, )"), "parse manifest json: …"},
      {replaced(good, R"("optional": {)", R"("optional": {"patcher": {"version": "1"}, )"),
       "parse manifest json: missing field `url`"},
      {replaced(good, R"("signature": ")" + sig + "\"", R"("signature": 5)"), "parse manifest json: …"},
      {std::string(100000, '[') + std::string(100000, ']'), "parse manifest json: …"},
      {replaced(good, R"("format_version": 1)", R"("format_version": 2)"), "unsupported manifest format_version 2"},
      {replaced(good, R"("base_url": "https://patch.example/files")", R"("base_url": "")"), "manifest base_url vacío"},
      {replaced(good, R"("base_url": "https://patch.example/files")", R"("base_url": "http://patch.example")"),
       "solo se permiten URLs HTTPS: http://patch.example"},
      {replaced(good, R"("base_url": "https://patch.example/files")", R"("base_url": "files")"),
       "URL inválida: files: …"},
      {replaced(good, R"("path": "data/a.txt")", R"("path": "../a.txt")"), "path traversal not allowed: …"},
      {replaced(good, R"("path": "data/a.txt")", R"("path": "/etc/passwd")"), "absolute paths not allowed: …"},
      {replaced(good, R"("path": "data/a.txt")", R"("path": "C:\\a.txt")"), "absolute paths not allowed: …"},
      {replaced(good, R"("path": "data/a.txt")", R"("path": "data/a.txt:ads")"), "colon not allowed in path: …"},
      {replaced(good, R"("raw": "files/a.txt")", R"("raw": "files/nul.txt")"), "device name not allowed in path: …"},
      {replaced(good, R"("raw": "files/a.txt")", R"("raw": "/")"), "empty path not allowed"},
      {replaced(good, hash, "zz"), "invalid hash hex: …"},
      {replaced(good, hash, "abcd"), "hash must be 32 bytes (64 hex chars), got 2"},
      {replaced(good, R"("signature": ")" + sig + "\"", R"("signature": null)"),
       "manifest sin firma (se requiere optional.signature)"},
      {replaced(good, R"("optional": {)", R"("optional": null, "x": {)"),
       "manifest sin firma (se requiere optional.signature)"},
      {replaced(good, sig, sig.substr(0, 127) + "g"), "invalid signature hex: …"},
      {replaced(good, sig, sig.substr(0, 127)), "invalid signature hex: …"},
      {replaced(good, sig, sig.substr(0, 126)), "signature must be 64 bytes"},
      {replaced(good, sig, sig + "00"), "signature must be 64 bytes"},
      {replaced(good, sig, ""), "signature must be 64 bytes"},
      {replaced(good, sig, std::string(128, '0')), "manifest signature invalid: invalid signature"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_manifest(c.text, test::test_key());
    // Only the first 300 characters of a case are printed, which keeps the deeply nested case
    // readable.
    ASSERT_FALSE(parsed.ok()) << c.text.substr(0, 300);
    if (c.error.ends_with("…")) {
      // The trailing ellipsis takes three bytes in UTF-8, so dropping three bytes leaves the
      // prefix to match.
      EXPECT_THAT(parsed.error().render(), StartsWith(c.error.substr(0, c.error.size() - 3))) << c.text.substr(0, 300);
    } else {
      EXPECT_EQ(parsed.error().render(), c.error) << c.text.substr(0, 300);
    }
  }
}

TEST(ParseManifest, EarlierRulesWinOverLaterOnes) {
  // A bad base URL is reported before a bad path, a bad path before a missing
  // signature, and a format version before everything after it.
  Manifest m = test::example_manifest();
  // Both the URL and the path are bad, and the URL error is the one reported.
  m.base_url = "http://patch.example";
  m.files[0].path = "../x";
  EXPECT_EQ(parse_manifest(write_manifest_json(m), test::test_key()).error().render(),
            "solo se permiten URLs HTTPS: http://patch.example");
  // The version is now bad as well, and its error comes before both.
  m.format_version = 7;
  EXPECT_EQ(parse_manifest(write_manifest_json(m), test::test_key()).error().render(),
            "unsupported manifest format_version 7");
  m = test::example_manifest();
  m.files.push_back(m.files[0]);
  // The second file has a traversal path while the first file's hash carries a prefix. The path
  // error of the second file is what must come out.
  m.files[1].path = "a/../../x";
  m.files[0].hash = "blake3:" + std::string(test::hash_a);
  const auto parsed = parse_manifest(write_manifest_json(m), test::test_key());
  EXPECT_THAT(parsed.error().render(), StartsWith("path traversal not allowed: "));
}

// Two paths for one item (letter case, "./", a doubled separator, as the
// target compares names) would overwrite each other: refused, and so is one
// item listed twice. One path as a loose file and as an entry, or in two
// archives, names two items.
TEST(ParseManifest, OneItemListedTwiceIsRefused) {
  struct Case {
    const char* name;
    // Changes the first and the second listing of data/a.txt.
    std::function<void(ManifestFile&, ManifestFile&)> change;
    const char* error;  // null: accepted
  };
  // Turns a listing into an entry of the named archive.
  const auto to_grf = [](ManifestFile& f, const char* archive) {
    f.target = FileTarget::grf;
    f.target_grf = archive;
  };
  // Paths count as equal regardless of letter case, ./ steps, doubled separators or slash
  // direction. An entry is identified by its archive, whose name is also compared without case,
  // together with its path. The message names both paths when their spellings differ, and says
  // twice when they match exactly.
  const Case cases[] = {
      {"letter case", [](ManifestFile&, ManifestFile& f) { f.path = "DATA\\A.txt"; },
       "manifest lists data/a.txt and DATA\\A.txt, the same file on Windows"},
      {"dot step", [](ManifestFile&, ManifestFile& f) { f.path = "./data/a.txt"; },
       "manifest lists data/a.txt and ./data/a.txt, the same file on Windows"},
      {"doubled separator", [](ManifestFile&, ManifestFile& f) { f.path = "data//a.txt"; },
       "manifest lists data/a.txt and data//a.txt, the same file on Windows"},
      {"exact repeat", [](ManifestFile&, ManifestFile& f) { f.raw = "/files/a.txt"; },
       "manifest lists data/a.txt twice"},
      {"loose file and entry", [&](ManifestFile&, ManifestFile& f) { to_grf(f, "data.grf"); }, nullptr},
      {"two archives",
       [&](ManifestFile& e, ManifestFile& f) {
         to_grf(e, "data.grf");
         to_grf(f, "other.grf");
       },
       nullptr},
      {"one archive by two names",
       [&](ManifestFile& e, ManifestFile& f) {
         to_grf(e, "data.grf");
         to_grf(f, "DATA.GRF");
       },
       "manifest lists data/a.txt twice"},
      {"entry names by the full lower case",
       [&](ManifestFile& e, ManifestFile& f) {
         to_grf(e, "data.grf");
         to_grf(f, "data.grf");
         f.path = "DATA/A.TXT";
       },
       "manifest lists data/a.txt and DATA/A.TXT, the same file on Windows"},
  };
  for (const auto& c : cases) {
    Manifest m = test::example_manifest();
    m.files.push_back(m.files[0]);
    // The first listing is the original and the second a copy, each changed by the case before
    // signing, so only the duplicate rule can fail.
    c.change(m.files[0], m.files[1]);
    const auto parsed = parse_manifest(test::signed_text(m), test::test_key());
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.ok()) << c.name << ": " << parsed.error().render();
    } else {
      ASSERT_FALSE(parsed.ok()) << c.name;
      EXPECT_EQ(parsed.error().render(), c.error) << c.name;
    }
  }
}

TEST(ParseManifest, FormatVersionTwoFailsEvenWhenProperlySigned) {
  Manifest m = test::example_manifest();
  m.format_version = 2;
  // The signature is valid, so the version check alone rejects the manifest.
  EXPECT_EQ(parse_manifest(test::signed_text(m), test::test_key()).error().render(),
            "unsupported manifest format_version 2");
}

TEST(ParseManifest, InvalidUtf8IsReplacedBeforeReading) {
  Manifest m = test::example_manifest();
  m.published_at = "2026 \xEF\xBF\xBD\xEF\xBF\xBD x";  // what the two bad sequences become
  // The signed text is then changed back to hold the raw bad bytes. The parser must replace them
  // before verifying, or the signature would not match.
  const std::string text = replaced(test::signed_text(m), "2026 \xEF\xBF\xBD\xEF\xBF\xBD x", "2026 \xFF\xC3 x");
  const auto parsed = parse_manifest(text, test::test_key());
  ASSERT_TRUE(parsed.ok()) << parsed.error().render();
  EXPECT_EQ(parsed->published_at, m.published_at);
}

TEST(ParseManifest, LimitsOfTheIntegerKinds) {
  Manifest m = test::example_manifest();
  m.client_version = 4294967295u;
  // 2^64 - 1 is not exactly representable as a double, so it must be read and signed as an
  // integer.
  m.files[0].size = 18446744073709551615ull;
  const auto parsed = parse_manifest(test::signed_text(m), test::test_key());
  ASSERT_TRUE(parsed.ok()) << parsed.error().render();
  EXPECT_EQ(parsed->client_version, 4294967295u);
  EXPECT_EQ(parsed->files[0].size, 18446744073709551615ull);
}

TEST(ReadManifest, ReadsTheRecordWithoutCheckingValuesOrSignature) {
  Manifest m = test::example_manifest();
  m.format_version = 9;
  m.base_url = "";
  m.files[0].path = "../../etc/passwd";
  // read_manifest accepts an unsupported version, an empty base URL and a traversal path. Only
  // check_manifest rejects them.
  auto read = read_manifest(write_manifest_json(m));
  ASSERT_TRUE(read.ok()) << read.error().render();
  EXPECT_EQ(*read, m);
  EXPECT_FALSE(check_manifest(*read).ok());
}

TEST(ManifestUrls, StagingFirstOnlyOnTheStagingChannelThenTheFallbacks) {
  EngineConfig c;
  c.manifest_url = "https://p/m.json";
  c.staging_manifest_url = "https://p/s.json";
  c.fallback_manifest_urls = {"https://f1/m.json", "https://f2/m.json"};
  c.channel = "production";
  // On any channel other than staging, the main URL comes first and the fallbacks follow in their
  // listed order.
  EXPECT_EQ(manifest_urls(c), (std::vector<std::string>{"https://p/m.json", "https://f1/m.json", "https://f2/m.json"}));
  c.channel = "staging";
  EXPECT_EQ(manifest_urls(c), (std::vector<std::string>{"https://p/s.json", "https://f1/m.json", "https://f2/m.json"}));
  // The channel name is compared with its case, so Staging gets the main URL.
  c.channel = "Staging";
  EXPECT_EQ(manifest_urls(c)[0], "https://p/m.json");
  c.channel = "staging";
  // With the staging channel but no staging URL, only the main URL remains.
  c.staging_manifest_url.reset();
  c.fallback_manifest_urls.clear();
  EXPECT_EQ(manifest_urls(c), (std::vector<std::string>{"https://p/m.json"}));
}

}  // namespace
}  // namespace zu
