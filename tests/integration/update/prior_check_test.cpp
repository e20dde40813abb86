// An update started right after a check of the same manifest plans from the
// check's result: files the check found intact are not hashed again unless
// their size or modification time changed since, its pending files are
// delivered, and a different manifest or a repair plans from scratch.
//
// To see which files the update hashed, some intact files are given other
// content of the same size after the check with their modification time set
// back: an update that trusts the check leaves them, one that hashed them
// would deliver them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "publication.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/platform/file_stamp.h"
#include "zu/runner.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

class PriorCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    pub.add({"data/readme.txt", "hola", FileTarget::filesystem, std::nullopt, "bundles/docs.zpk"});
    pub.add({"data/notes.txt", "notas", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.add({"System/conf.lub", "conf=1", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.add({"data/sprite/a.spr", "sprite A", FileTarget::grf, "cobalt.grf", "bundles/core.zpk"});
    pub.add({"data/map/x.gat", "map X", FileTarget::grf, "extra.grf", "bundles/maps.zpk"});
    pub.publish(7);
    ASSERT_TRUE(run_update(pub.inputs(), sink).ok());
  }

  // The check the launcher makes before its update.
  std::shared_ptr<const CheckOutcome> check() {
    auto outcome = check_client(pub.inputs());
    EXPECT_TRUE(outcome.ok());
    return std::make_shared<const CheckOutcome>(std::move(outcome).value());
  }

  Status update_after(std::shared_ptr<const CheckOutcome> prior, bool repair = false) {
    auto inputs = pub.inputs(repair);
    inputs.prior_check = std::move(prior);
    return run_update(inputs, sink);
  }

  // Other content of the same size, the modification time left as it was.
  // False where the C++ library cannot put the time back at the system's
  // full resolution (the Windows build's reads and sets whole seconds).
  [[nodiscard]] bool swap_unseen(const fs::path& file, std::string_view content) const {
    const auto before = platform::file_stamp(file);
    const auto when = fs::last_write_time(file);
    write_file(file, content);
    fs::last_write_time(file, when);
    return before && platform::file_stamp(file) == before;
  }

  Publication pub;
  RecordingSink sink;
};

TEST_F(PriorCheck, TheUpdateHashesOnlyWhatChangedSinceTheCheck) {
  const auto game = pub.game();
  write_file(game / "data" / "notes.txt", "NOTAS");  // pending at the check
  const auto prior = check();
  ASSERT_EQ(prior->pending_count, 1u);

  if (!swap_unseen(game / "data" / "readme.txt", "HOLA")) {  // unseen: trusted from the check
    GTEST_SKIP() << "this system's C++ library cannot restore a modification time at full resolution";
  }
  write_file(game / "System" / "conf.lub", "conf=2");  // a new modification time: hashed again
  fs::last_write_time(game / "System" / "conf.lub",
                      fs::last_write_time(game / "System" / "conf.lub") + std::chrono::seconds(5));
  ASSERT_TRUE(update_after(prior).ok());

  EXPECT_EQ(read_file(game / "data" / "notes.txt"), "notas");
  EXPECT_EQ(read_file(game / "System" / "conf.lub"), "conf=1");
  EXPECT_EQ(read_file(game / "data" / "readme.txt"), "HOLA");  // not hashed again
  EXPECT_EQ(entry_text(game / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
}

TEST_F(PriorCheck, AnArchiveWrittenSinceTheCheckIsHashedAgain) {
  const auto game = pub.game();
  const auto prior = check();
  ASSERT_EQ(prior->pending_count, 0u);
  const std::vector<GrfNewEntry> changed = {{"data/map/x.gat", as_bytes("map Y")}};
  ASSERT_TRUE(put_entries(game / "extra.grf", changed, false).status.ok());
  // Same size, and a clock that may not have ticked since the check: the
  // new modification time is set plainly.
  fs::last_write_time(game / "extra.grf", fs::last_write_time(game / "extra.grf") + std::chrono::seconds(5));
  ASSERT_TRUE(update_after(prior).ok());
  EXPECT_EQ(entry_text(game / "extra.grf", "data/map/x.gat"), "map X");
}

// The check's plan is of no use for another manifest, nor for a repair,
// which hashes every file whatever the check found.
TEST_F(PriorCheck, ANewManifestOrARepairPlansFromScratch) {
  const auto game = pub.game();
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "new manifest");
    const auto prior = check();
    (void)swap_unseen(game / "data" / "readme.txt", "HOLA");  // hashed again either way
    if (!repair) pub.publish(8);
    ASSERT_TRUE(update_after(prior, repair).ok());
    EXPECT_EQ(read_file(game / "data" / "readme.txt"), "hola");
  }
}

}  // namespace
}  // namespace zu::test
