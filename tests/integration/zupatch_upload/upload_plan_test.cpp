// The rules of zupatch upload that need no store: the order of the objects,
// the skip decision, the prune set, the destination and endpoint checks and
// the listing reader.
#include "upload_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "s3_client.h"

namespace zupatch {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives a file that lives in the named bundle, with delivery left at its default.
zu::ManifestFile bundled(std::string path, std::string bundle) {
  zu::ManifestFile f;
  f.path = std::move(path);
  f.bundle = std::move(bundle);
  return f;
}

// Gives a file delivered raw, under its own object name.
zu::ManifestFile raw(std::string path, std::string name) {
  zu::ManifestFile f;
  f.path = std::move(path);
  f.delivery = zu::DeliveryKind::raw;
  f.raw = std::move(name);
  return f;
}

// base_url is fixed. A patcher release (64 'a' hex digits, size 10) is added only when
// launcher_url is non-empty.
zu::Manifest manifest(std::vector<zu::ManifestFile> files, std::string launcher_url = {},
                      std::string published_at = "2026-01-01T00:00:00Z", std::uint32_t version = 1) {
  zu::Manifest m;
  m.base_url = "https://cdn.example.org/cr/";
  m.published_at = std::move(published_at);
  m.client_version = version;
  m.files = std::move(files);
  if (!launcher_url.empty()) {
    m.optional.emplace();
    m.optional->patcher = zu::PatcherRelease{"1.2.0", launcher_url, std::string(64, 'a'), 10};
  }
  return m;
}

std::vector<std::string> names_of(const std::vector<UploadObject>& objects) {
  std::vector<std::string> names;
  for (const auto& o : objects) names.push_back(o.name);
  return names;
}

TEST(UploadPlan, ContentFirstEachOnceThenTheLauncherThenTheManifest) {
  // Bundles come first, each once and in name order (main-1 before main-2, although listed later),
  // then the raw object. After them come the launcher, named relative to base_url, and
  // manifest.json last.
  const auto m = manifest({bundled("b.txt", "bundles/main-2.zpk"), raw("v.bik", "raw/ff"),
                           bundled("a.txt", "bundles/main-1.zpk"), bundled("c.txt", "bundles/main-2.zpk")},
                          "https://cdn.example.org/cr/launcher/zupatcher.exe");
  const auto objects = upload_objects(m);
  ASSERT_TRUE(objects.ok()) << objects.error().message();
  EXPECT_THAT(names_of(objects.value()), ElementsAre("bundles/main-1.zpk", "bundles/main-2.zpk", "raw/ff",
                                                     "launcher/zupatcher.exe", "manifest.json"));
  EXPECT_EQ(objects.value()[3].step, UploadStep::launcher);
  EXPECT_EQ(objects.value()[4].step, UploadStep::manifest);

  // A launcher served from elsewhere is not this publication's to upload.
  const auto elsewhere = upload_objects(manifest({}, "https://downloads.example.org/zupatcher.exe"));
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_THAT(names_of(elsewhere.value()), ElementsAre("manifest.json"));
}

TEST(UploadPlan, NamesThatWouldLeaveThePrefixAreRefused) {
  // Refused in turn: a parent step, an absolute path, an empty segment, a dot segment, a backslash
  // and an empty name.
  for (const std::string bad : {"../x.zpk", "/abs.zpk", "bundles//x.zpk", "bundles/./x.zpk", "bundles\\x.zpk", ""}) {
    const auto objects = upload_objects(manifest({bundled("a", bad)}));
    ASSERT_FALSE(objects.ok()) << bad;
    EXPECT_THAT(objects.error().message(), HasSubstr("not a plain relative name")) << bad;
  }
}

TEST(UploadPlan, OnlyContentNamedObjectsOfTheSameSizeAreSkipped) {
  struct Case {
    UploadStep step;
    std::optional<std::uint64_t> stored;
    bool upload;
  };
  const Case cases[] = {
      {UploadStep::content, std::nullopt, true}, {UploadStep::content, 10, false}, {UploadStep::content, 9, true},
      {UploadStep::launcher, 10, true},          {UploadStep::manifest, 10, true},
  };
  for (const auto& c : cases) {
    // With a local size of 10, a content object is skipped only when the store holds exactly 10
    // bytes. A launcher or manifest is uploaded even when the sizes match.
    EXPECT_EQ(needs_upload(c.step, 10, c.stored), c.upload) << static_cast<int>(c.step) << " " << c.stored.value_or(0);
  }
  // Content objects may be cached for a year (31536000 seconds), while the launcher and manifest
  // carry "no-cache" so clients revalidate them.
  EXPECT_EQ(cache_control(UploadStep::content), "public, max-age=31536000, immutable");
  EXPECT_EQ(cache_control(UploadStep::launcher), "no-cache");
  EXPECT_EQ(cache_control(UploadStep::manifest), "no-cache");
}

TEST(UploadPlan, PruneKeepsWhatTheNewestManifestsNeedAndNothingElseOfThePublication) {
  // Three releases: the oldest by date holds the highest version number, so
  // the order is by published_at first.
  const auto v1 = manifest({bundled("a", "bundles/a1.zpk"), raw("v", "raw/r1")},
                           "https://cdn.example.org/cr/launcher/z.exe", "2026-01-01T00:00:00Z", 9);
  const auto v2 = manifest({bundled("a", "bundles/a2.zpk"), raw("v", "raw/r1")}, {}, "2026-02-01T00:00:00Z", 2);
  const auto v3 = manifest({bundled("a", "bundles/a3.zpk"), raw("v", "raw/r3")}, {}, "2026-03-01T00:00:00Z", 3);
  const std::vector<HistoryEntry> history = {
      {"manifests/v2.json", v2}, {"manifests/v1.json", v1}, {"manifests/v3.json", v3}};
  const std::vector<std::string> stored = {"manifest.json",
                                           "manifests/v1.json",
                                           "manifests/v2.json",
                                           "manifests/v3.json",
                                           "bundles/a1.zpk",
                                           "bundles/a2.zpk",
                                           "bundles/a3.zpk",
                                           "bundles/orphan.zpk",
                                           "raw/r1",
                                           "raw/r3",
                                           "launcher/z.exe",
                                           "news/banner.png"};
  // Keeping 2 keeps v3 and v2 (a2, a3, r1, r3), so v1's bundle, its launcher, its history file and
  // the orphan go. Keeping 1 also drops v2's a2, r1 and file. Keeping 10 drops only the orphan.
  // manifest.json and news/banner.png never appear, and results come sorted.
  EXPECT_THAT(prune_names(stored, v3, history, 2),
              ElementsAre("bundles/a1.zpk", "bundles/orphan.zpk", "launcher/z.exe", "manifests/v1.json"));
  EXPECT_THAT(prune_names(stored, v3, history, 1),
              ElementsAre("bundles/a1.zpk", "bundles/a2.zpk", "bundles/orphan.zpk", "launcher/z.exe",
                          "manifests/v1.json", "manifests/v2.json", "raw/r1"));
  EXPECT_THAT(prune_names(stored, v3, history, 10), ElementsAre("bundles/orphan.zpk"));
  // What the manifest being published needs stays even when the history
  // does not hold it (yet) or dates it older.
  EXPECT_THAT(prune_names(stored, v1, {{"manifests/v3.json", v3}}, 1),
              ElementsAre("bundles/a2.zpk", "bundles/orphan.zpk", "manifests/v1.json", "manifests/v2.json"));
}

TEST(UploadPlan, EqualStampsStillOrderByVersion) {
  std::vector<HistoryEntry> history = {{"manifests/b.json", manifest({}, {}, "2026-01-01T00:00:00Z", 4)},
                                       {"manifests/a.json", manifest({}, {}, "2026-01-01T00:00:00Z", 5)}};
  // Both stamps are equal, so the higher client_version (5) must come first.
  order_newest_first(history);
  EXPECT_EQ(history[0].manifest.client_version, 5u);
}

TEST(S3Destination, BucketAndPrefixAreReadAndBadOnesRefused) {
  struct Case {
    std::string text;
    bool ok;
    std::string bucket;
    std::string prefix;
  };
  const Case cases[] = {
      {"s3://patch/cr/live", true, "patch", "cr/live"},
      {"s3://patch/cr/", true, "patch", "cr"},
      {"s3://patch", true, "patch", ""},
      {"https://patch/cr", false, "", ""},
      {"s3://Patch/cr", false, "", ""},
      {"s3://pa/cr", false, "", ""},
      {"s3://patch//cr", false, "", ""},
  };
  for (const auto& c : cases) {
    S3Location location;
    const auto status = parse_s3_destination(c.text, location);
    EXPECT_EQ(status.ok(), c.ok) << c.text;
    if (status.ok()) {
      EXPECT_EQ(location.bucket, c.bucket) << c.text;
      EXPECT_EQ(location.prefix, c.prefix) << c.text;
    }
  }
}

TEST(S3Endpoint, HttpsOrLoopbackHttpOnly) {
  struct Case {
    std::string endpoint;
    bool ok;
  };
  // Any host over https is accepted, but plain http only for loopback names and addresses. A path
  // beyond "/", user info or another scheme is refused.
  const Case cases[] = {
      {"https://s3.example.org", true},
      {"https://s3.example.org:9000/", true},
      {"http://127.0.0.1:9000", true},
      {"http://localhost:9000", true},
      {"http://[::1]:9000", true},
      {"http://s3.example.org", false},
      {"http://10.0.0.5:9000", false},
      {"ftp://s3.example.org", false},
      {"https://s3.example.org/bucket", false},
      {"https://user:pw@s3.example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_endpoint(c.endpoint).ok(), c.ok) << c.endpoint;
}

TEST(S3Listing, KeysAreUnescapedAndATruncatedPageNamesItsNext) {
  // XML entities in keys and tokens are unescaped, and a Contents entry without Size still yields
  // its key.
  const auto page = parse_list_page(
      R"(<?xml version="1.0"?><ListBucketResult><IsTruncated>true</IsTruncated>)"
      R"(<Contents><Key>cr/a&amp;b.zpk</Key><Size>3</Size></Contents><Contents><Key>cr/raw/x</Key></Contents>)"
      R"(<NextContinuationToken>t&lt;1</NextContinuationToken></ListBucketResult>)");
  ASSERT_TRUE(page.ok()) << page.error().message();
  EXPECT_THAT(page.value().keys, ElementsAre("cr/a&b.zpk", "cr/raw/x"));
  EXPECT_EQ(page.value().next_token, "t<1");

  EXPECT_FALSE(parse_list_page("<Error><Code>AccessDenied</Code></Error>").ok());
  // An Error document is refused, and so is a truncated page that names no continuation token.
  EXPECT_FALSE(parse_list_page("<ListBucketResult><IsTruncated>true</IsTruncated></ListBucketResult>").ok());
  // With the flag true, '/' is left as is; with it false, '/' becomes %2F. Space becomes %20, '+'
  // becomes %2B, and '~' is kept.
  EXPECT_EQ(s3_encode("cr/a b+c~", true), "cr/a%20b%2Bc~");
  EXPECT_EQ(s3_encode("cr/a", false), "cr%2Fa");
}

}  // namespace
}  // namespace zupatch
