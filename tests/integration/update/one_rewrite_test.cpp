// Each archive is written once per update with the entries of every
// bundle, giving the bytes that applying the bundles one after another
// gives (an update in place changes the archive copy-on-write: the same
// bytes once both are compacted); a failure part-way keeps what the bundles before it delivered; a
// volume too small for the update is found before anything is downloaded.
#include <gtest/gtest.h>

#include "publication.h"
#include "zu/grf.h"
#include "zu/runner.h"
#include "zu/state.h"

namespace zu::test {
namespace {

struct Delivered {
  std::string bundle;
  std::string path;
  std::string content;
};

// Three bundles into the default archive, the last replacing an entry the
// archive held before the update.
const std::vector<Delivered> deliveries = {
    {"bundles/1.zpk", "data/a.spr", "one A"},
    {"bundles/1.zpk", "data/big.bin", std::string(3000, '1')},
    {"bundles/1.zpk", "data/only1.txt", "first"},
    {"bundles/2.zpk", "data/b.spr", "two B"},
    {"bundles/2.zpk", "data/bigger.bin", std::string(5000, '2')},
    {"bundles/3.zpk", "data/c.spr", "three C"},
    {"bundles/3.zpk", "data/shared.bin", "short"},
};

class OneRewrite : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const auto& d : deliveries) pub.add({d.path, d.content, FileTarget::grf, std::nullopt, d.bundle});
    // An archive made before the update, with one entry the update replaces.
    ASSERT_TRUE(put_entry(pub.game() / "cobalt.grf", "data/shared.bin", as_bytes(std::string(900, 'o')), false).ok());
    ASSERT_TRUE(put_entry(pub.game() / "cobalt.grf", "data/old.txt", as_bytes("old"), false).ok());
    std::filesystem::copy_file(pub.game() / "cobalt.grf", reference.path() / "cobalt.grf");
  }

  // The archive the bundles before `stop` give when applied one by one.
  Bytes applied_one_by_one(const std::string& stop, bool atomic) {
    for (const auto& d : deliveries) {
      if (d.bundle == stop) break;
      EXPECT_TRUE(put_entry(reference.path() / "cobalt.grf", d.path, as_bytes(d.content), atomic).ok());
    }
    return comparable(reference.path() / "cobalt.grf", atomic);
  }
  // The archive's bytes; compacted first unless atomic (an atomic update
  // writes it whole already).
  static Bytes comparable(const std::filesystem::path& path, bool atomic) {
    if (!atomic) {
      EXPECT_TRUE(compact_archive(path).ok());
    }
    return read_whole(path);
  }
  static Bytes read_whole(const std::filesystem::path& path) {
    const std::string text = read_file(path);
    return {text.begin(), text.end()};
  }

  Publication pub;
  TempDir reference;
  RecordingSink sink;
};

TEST_P(OneRewrite, SameArchiveAsApplyingTheBundlesInTurn) {
  const bool atomic = GetParam();
  pub.publish(7);
  auto context = pub.inputs();
  context.atomic_grf_writes = atomic;
  const auto status = run_update(context, sink);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_EQ(comparable(pub.game() / "cobalt.grf", atomic), applied_one_by_one("", atomic));
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/shared.bin"), "short");
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/only1.txt"), "first");
  EXPECT_FALSE(std::filesystem::exists(context.work_dir / "grf_stage.zupatch_tmp"));
}

TEST_P(OneRewrite, AFailedBundleKeepsWhatTheBundlesBeforeItDelivered) {
  pub.publish(7);
  pub.server.serve("/patch/bundles/3.zpk", "not a bundle");
  auto context = pub.inputs();
  context.atomic_grf_writes = GetParam();
  const auto status = run_update(context, sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(comparable(pub.game() / "cobalt.grf", GetParam()), applied_one_by_one("bundles/3.zpk", GetParam()));
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/c.spr").front(), '<');
  EXPECT_FALSE(std::filesystem::exists(pub.state_file()));
}

TEST_P(OneRewrite, TooLittleDiskSpaceDownloadsNothing) {
  pub.publish(7);
  // A sparse archive larger than the volume's free space: its rewrite cannot fit.
  std::error_code ec;
  std::filesystem::resize_file(pub.game() / "cobalt.grf", std::uint64_t{1} << 40, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 1 TiB here: " << ec.message();
  const auto status = run_update(pub.inputs(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), ErrorKind::no_space) << status.error().render();
  ASSERT_EQ(status.error().params().size(), 3u);
  EXPECT_EQ(status.error().params()[1], "1024.0 GiB");
  for (const char* bundle : {"/patch/bundles/1.zpk", "/patch/bundles/2.zpk", "/patch/bundles/3.zpk"}) {
    EXPECT_EQ(pub.server.requests(bundle), 0) << bundle;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, OneRewrite, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "atomic" : "in_place"; });

}  // namespace
}  // namespace zu::test
