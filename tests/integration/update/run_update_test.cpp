/*
 * End-to-end runs of run_update against a served Publication, each test starting from a fresh
 * fixture with its own game, data and work folders. Tests check what lands in the game folder, in
 * archive entries read back through entry_text, in the state file and in the RecordingSink's logs
 * and stages. Most call standard_client and then publish before running; several failing runs are
 * checked to leave no state file and no lock file behind.
 */
#include <gtest/gtest.h>

#include "publication.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/instance_lock.h"
#include "zu/runner.h"
#include "zu/state.h"

namespace zu::test {
namespace {

class RunUpdate : public ::testing::Test {
 protected:
  // Six files: core.zpk carries a loose file and two archive entries, one naming no archive so it
  // falls to the default; maps.zpk fills a second archive; the two raw files are a loose file and
  // an entry of cobalt.grf.
  void standard_client() {
    pub.add({"data/readme.txt", "hola", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.add({"data/sprite/a.spr", "sprite A", FileTarget::grf, "cobalt.grf", "bundles/core.zpk"});
    pub.add({"data/sprite/b.spr", "sprite B", FileTarget::grf, std::nullopt, "bundles/core.zpk"});
    pub.add({"data/map/x.gat", "map X", FileTarget::grf, "extra.grf", "bundles/maps.zpk"});
    pub.add({"Cobalt Reach Embervale.exe", "MZ-client", FileTarget::filesystem, std::nullopt, std::nullopt});
    pub.add({"data/texture/t.bmp", "texture", FileTarget::grf, "cobalt.grf", std::nullopt});
  }
  // The sink is a fixture member, so tests that run more than once reset it with sink = {} to see
  // only the latest run's logs and stages.
  Status run(bool repair = false) { return run_update(pub.inputs(repair), sink); }

  Publication pub;
  RecordingSink sink;
};

TEST_F(RunUpdate, DeliversBundlesThenRawFilesAndRecordsTheManifest) {
  standard_client();
  pub.publish(7);
  const auto status = run();
  ASSERT_TRUE(status.ok()) << status.error().render();

  const auto& game = pub.game();
  EXPECT_EQ(read_file(game / "data" / "readme.txt"), "hola");
  EXPECT_EQ(read_file(game / "Cobalt Reach Embervale.exe"), "MZ-client");
  EXPECT_EQ(entry_text(game / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
  EXPECT_EQ(entry_text(game / "cobalt.grf", "data/sprite/b.spr"), "sprite B");  // no archive named: the default
  EXPECT_EQ(entry_text(game / "cobalt.grf", "data/texture/t.bmp"), "texture");
  EXPECT_EQ(entry_text(game / "extra.grf", "data/map/x.gat"), "map X");
  EXPECT_FALSE(std::filesystem::exists(game / ".zupatcher.lock"));

  // Bundles first, one step each, then the raw files; every step counts all.
  ASSERT_EQ(sink.stages.size(), 4u);
  // Four stages: the two bundles, then the two raw files, each numbered from 1 and carrying the
  // total of 4.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::get<0>(sink.stages[i]), i + 1);
    EXPECT_EQ(std::get<1>(sink.stages[i]), 4u);
  }
  // The two bundles took stages 1 and 2, so stage 3 is the first raw file in manifest order,
  // labelled with its raw name.
  EXPECT_EQ(std::get<2>(sink.stages[2]), "raw/Cobalt Reach Embervale.exe");
  EXPECT_EQ(sink.logs.front(), "Descargando manifiesto...");
  // Six files in the manifest, and all six are pending on an empty game folder.
  EXPECT_EQ(sink.logs[1], "Manifiesto v7 (6 archivos)");
  EXPECT_EQ(sink.logs[2], "6 archivo(s) por actualizar");
  EXPECT_EQ(sink.logs[3], "GET " + pub.server.url("/patch/bundles/core.zpk"));
  EXPECT_EQ(sink.logs.back(), "Parcheo completado.");
  EXPECT_EQ(pub.server.requests("/patch/bundles/core.zpk"), 1);  // three files, one download

  auto state = load_state(pub.state_file());
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->last_client_version, 7u);
  ASSERT_EQ(state->file_hashes.size(), 6u);
  // The state keys paths with backslash separators and records the manifest's hash for each of the
  // six files.
  EXPECT_EQ(state->file_hashes.at("data\\sprite\\a.spr"), "blake3:" + hash_hex(as_bytes("sprite A")));

  // A second look finds nothing to do.
  auto outcome = check_client(pub.inputs());
  ASSERT_TRUE(outcome.ok()) << outcome.error().render();
  EXPECT_EQ(outcome->pending_count, 0u);
  EXPECT_EQ(outcome->installed_version, 7u);
}

TEST_F(RunUpdate, NothingPendingBumpsANewerVersionAndWritesNothingOtherwise) {
  standard_client();
  pub.publish(7);
  ASSERT_TRUE(run().ok());
  // Kept to show that the second run does not rewrite the state file when the manifest version
  // equals the recorded one.
  const auto before = std::filesystem::last_write_time(pub.state_file());

  sink = {};
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(sink.logs.back(), "Cliente actualizado.");
  EXPECT_EQ(std::filesystem::last_write_time(pub.state_file()), before);  // equal versions: not written
  EXPECT_TRUE(sink.stages.empty());

  // A newer manifest with the same files: nothing is delivered, yet the recorded version moves to
  // 8.
  pub.publish(8);
  sink = {};
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(sink.logs.back(), "Cliente actualizado.");
  EXPECT_EQ(load_state(pub.state_file())->last_client_version, 8u);
}

// A run stopped after writing the files but before recording them leaves
// older hashes in the state; a repair that finds every file intact records
// the manifest's, or the next update would deliver those files again.
TEST_F(RunUpdate, AnIntactRepairRecordsTheManifestOverStaleHashes) {
  standard_client();
  pub.publish(7);
  ASSERT_TRUE(run().ok());
  auto stale = load_state(pub.state_file());
  ASSERT_TRUE(stale.ok());
  // Only the state changes; the archive entry still holds the manifest's content, so the repair
  // hashes it as intact and has nothing to download.
  stale->file_hashes.at("data\\sprite\\a.spr") = "blake3:" + hash_hex(as_bytes("older sprite"));
  ASSERT_TRUE(save_state(*stale, pub.state_file()).ok());

  sink = {};
  ASSERT_TRUE(run(true).ok());
  EXPECT_TRUE(sink.stages.empty());  // intact: nothing downloaded
  EXPECT_EQ(sink.logs.back(), "Cliente actualizado.");
  EXPECT_EQ(load_state(pub.state_file())->file_hashes.at("data\\sprite\\a.spr"),
            "blake3:" + hash_hex(as_bytes("sprite A")));
}

TEST_F(RunUpdate, RepairRestoresCorruptedFilesAndEntriesAndDownloadsNothingWhenIntact) {
  standard_client();
  pub.publish(7);
  ASSERT_TRUE(run().ok());

  sink = {};
  ASSERT_TRUE(run(true).ok());
  EXPECT_TRUE(sink.stages.empty());  // intact: nothing downloaded

  write_file(pub.game() / "data" / "readme.txt", "HOLA");  // same size, other content
  // Replaces the entry in place with other content of another size, so the repair must hash
  // archive entries as well as loose files.
  ASSERT_TRUE(put_entry(pub.game() / "cobalt.grf", "data/sprite/a.spr", as_bytes("broken"), false).ok());
  sink = {};
  ASSERT_TRUE(run(true).ok());
  EXPECT_EQ(read_file(pub.game() / "data" / "readme.txt"), "hola");
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
}

TEST_F(RunUpdate, RepairRebuildsAnArchiveThatCanNoLongerBeRead) {
  standard_client();
  pub.publish(7);
  ASSERT_TRUE(run().ok());
  // Overwrites the whole archive with bytes that do not parse as one.
  write_file(pub.game() / "cobalt.grf", "not an archive at all, just some bytes......");

  EXPECT_FALSE(run().ok());  // an ordinary update fails on it with the reader's error
  ASSERT_TRUE(run(true).ok());
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
  EXPECT_EQ(entry_text(pub.game() / "cobalt.grf", "data/texture/t.bmp"), "texture");
  // The unreadable file is moved aside under the .damaged suffix and the archive is rebuilt with
  // its entries from the bundle and the raw file.
  EXPECT_TRUE(std::filesystem::exists(pub.game() / "cobalt.grf.damaged"));
}

// Only an archive that cannot be parsed is set aside, and an earlier damaged
// copy is kept: the next one takes a free name.
TEST_F(RunUpdate, RepairSetsAsideOnlyUnparsableArchivesAndKeepsEarlierCopies) {
  standard_client();
  pub.publish(7);
  ASSERT_TRUE(run().ok());
  const auto archive = pub.game() / "cobalt.grf";
  // Builds a sibling path by appending a suffix to the archive's full name, for example cobalt.grf
  // plus .damaged.1.
  const auto damaged = [&](const char* suffix) { return std::filesystem::path(archive.string() + suffix); };

  write_file(archive, "first damage, not an archive at all.................");
  ASSERT_TRUE(run(true).ok());
  write_file(archive, "second damage, not an archive either................");
  ASSERT_TRUE(run(true).ok());
  EXPECT_EQ(read_file(damaged(".damaged")), "first damage, not an archive at all.................");
  // The second set-aside finds .damaged taken, so it uses .damaged.1 and the first copy stays as
  // it was.
  EXPECT_EQ(read_file(damaged(".damaged.1")), "second damage, not an archive either................");
  EXPECT_EQ(entry_text(archive, "data/sprite/a.spr"), "sprite A");

  // A version this reader does not know is not damage: the repair fails on it
  // and leaves it in place.
  std::string bytes = read_file(archive);
  bytes[32] = '\x77';  // the version field
  write_file(archive, bytes);
  write_file(pub.game() / "data" / "readme.txt", "HOLA");  // something to deliver into it
  // A new entry bound for cobalt.grf under version 8 makes the repair need that archive.
  pub.add({"data/sprite/c.spr", "sprite C", FileTarget::grf, "cobalt.grf", "bundles/core.zpk"});
  pub.publish(8);
  const auto status = run(true);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().render().find("unsupported GRF version"), std::string::npos) << status.error().render();
  // Unchanged bytes and no .damaged.2 show the archive was neither rewritten nor set aside.
  EXPECT_EQ(read_file(archive), bytes);
  EXPECT_FALSE(std::filesystem::exists(damaged(".damaged.2")));
}

// An archive cannot hold an empty entry; an empty item bound for one counts
// as present, so it is not delivered again on every start.
TEST_F(RunUpdate, AnEmptyArchiveItemIsSettledAndStaysSettled) {
  standard_client();
  // One empty item comes in a bundle and one is raw; the raw one names no archive, so it is bound
  // for the default.
  pub.add({"data/empty.txt", "", FileTarget::grf, "cobalt.grf", "bundles/core.zpk"});
  pub.add({"data/empty_raw.txt", "", FileTarget::grf, std::nullopt, std::nullopt});
  pub.publish(7);
  ASSERT_TRUE(run().ok());
  // Both an update check and a repair check must find nothing pending after the run, so the empty
  // items are not counted as missing.
  for (const bool repair : {false, true}) {
    auto outcome = check_client(pub.inputs(repair));
    ASSERT_TRUE(outcome.ok()) << outcome.error().render();
    EXPECT_EQ(outcome->pending_count, 0u) << (repair ? "repair" : "update");
  }
}

TEST_F(RunUpdate, AMissingRawNameFailsAfterTheBundlesWereApplied) {
  standard_client();
  pub.publish(7);
  // Index 4 is the raw executable in standard_client's order; dropping its raw name and serving
  // the signed manifest again leaves that file undeliverable while the bundles stay valid.
  pub.manifest.files[4].raw.reset();
  pub.server.serve("/manifest.json", signed_text(pub.manifest));
  const auto status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().render(), "missing raw");
  // The bundle's file is kept, yet no state is written and the lock is released.
  EXPECT_EQ(read_file(pub.game() / "data" / "readme.txt"), "hola");
  EXPECT_FALSE(std::filesystem::exists(pub.state_file()));
  EXPECT_FALSE(std::filesystem::exists(pub.game() / ".zupatcher.lock"));
}

TEST_F(RunUpdate, CancellingTheSecondDownloadKeepsTheFirstAndTheOldState) {
  standard_client();
  pub.publish(7);
  // RecordingSink answers false to byte calls once two stages have been reported, so the first
  // download completes and the second is cancelled.
  sink.cancel_from_stage = 2;
  const auto status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().cancelled());
  EXPECT_EQ(status.error().render(), "descarga cancelada");
  EXPECT_EQ(read_file(pub.game() / "data" / "readme.txt"), "hola");  // first bundle applied
  EXPECT_FALSE(std::filesystem::exists(pub.state_file()));
  EXPECT_FALSE(std::filesystem::exists(pub.game() / ".zupatcher.lock"));
}

TEST_F(RunUpdate, RawContentIsAlwaysVerified) {
  pub.add({"bin/tool.dll", "genuine", FileTarget::filesystem, std::nullopt, std::nullopt});
  pub.raw_overrides["raw/bin/tool.dll"] = "tampere";  // the size the manifest gives
  pub.publish(3);
  auto context = pub.inputs();
  // Hash verification is switched off, yet the raw file is still hashed and rejected, and nothing
  // is installed.
  context.verify_hashes = false;
  const auto status = run_update(context, sink);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().render().starts_with("hash mismatch: expected ")) << status.error().render();
  EXPECT_FALSE(std::filesystem::exists(pub.game() / "bin" / "tool.dll"));
}

TEST_F(RunUpdate, UnsignedBundlesMustBeVouchedForByTheManifest) {
  pub.add({"data/a.txt", "alpha", FileTarget::filesystem, std::nullopt, "bundles/u.zpk"});
  const std::string smuggled = "evil";
  // An entry the manifest does not list, added only to this bundle.
  pub.extra_entries["bundles/u.zpk"].push_back({"launcher.dll", BundleEntryKind::loose_file, "", as_bytes(smuggled)});
  // Without a bundle signature every entry must be listed in the manifest; the unlisted one
  // rejects the whole bundle, so a.txt is not applied either.
  pub.publish(3, /*signed_bundles=*/false);
  const auto status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().render().find("launcher.dll"), std::string::npos) << status.error().render();
  EXPECT_FALSE(std::filesystem::exists(pub.game() / "launcher.dll"));
  EXPECT_FALSE(std::filesystem::exists(pub.game() / "data" / "a.txt"));  // nothing of that bundle applied

  pub.extra_entries.clear();
  pub.publish(3, false);  // every entry vouched for: accepted
  EXPECT_TRUE(run().ok());
  EXPECT_EQ(read_file(pub.game() / "data" / "a.txt"), "alpha");
}

TEST_F(RunUpdate, ArchiveNamesFromOutsideCannotLeaveTheGameFolder) {
  pub.add({"data/x.txt", "x", FileTarget::grf, "../outside.grf", std::nullopt});
  pub.publish(3);
  const auto status = run();
  ASSERT_FALSE(status.ok());
  // The rendered name has backslash separators although the manifest gave a forward slash.
  EXPECT_EQ(status.error().render(), "path traversal not allowed: ..\\outside.grf");
  EXPECT_FALSE(std::filesystem::exists(pub.game().parent_path() / "outside.grf"));
}

TEST_F(RunUpdate, ALiveLockBlocksTheRunAndStays) {
  standard_client();
  pub.publish(7);
  // This test keeps the lock held through `held` for its whole length; the run must neither take
  // it nor remove the lock file.
  auto held = acquire_instance_lock(pub.game());
  ASSERT_TRUE(held.ok());
  const auto status = run();
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().render().starts_with("another ZUPatcher instance is running (pid "));
  EXPECT_TRUE(std::filesystem::exists(pub.game() / ".zupatcher.lock"));
  EXPECT_TRUE(sink.logs.empty());  // stopped before fetching anything
}

}  // namespace
}  // namespace zu::test
