// A client installed from a good publication meets a hostile or broken one:
// every run must fail with a clear error and lose nothing that was correct.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "publication.h"
#include "support/file_links.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/runner.h"
#include "zu/signature.h"
#include "zu/state.h"

namespace zu::test {
namespace {

struct HostileCase {
  const char* name;
  // Turns the installed publication into the hostile one (after publish(8)).
  std::function<void(Publication&)> spoil;
  // The run's error, rendered, must contain this; null: the run succeeds and
  // records version 8.
  const char* error;
  bool repair = false;
  // For a run that succeeds: what else must hold afterwards.
  std::function<void(const Publication&)> also = nullptr;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Version 7 installed; version 8 changes one loose file and one GRF entry.
class HostilePublication : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    pub.add({"data/readme.txt", "hola", FileTarget::filesystem, std::nullopt, "bundles/core.zpk"});
    pub.add({"data/sprite/a.spr", "sprite A", FileTarget::grf, "cobalt.grf", "bundles/core.zpk"});
    pub.add({"data/map/x.gat", "map X", FileTarget::grf, std::nullopt, "bundles/maps.zpk"});
    pub.add({"bin/tool.dll", "tool v7", FileTarget::filesystem, std::nullopt, std::nullopt});
    pub.publish(7);
    const auto installed = run_update(pub.inputs(), sink);
    ASSERT_TRUE(installed.ok()) << installed.error().render();
    write_file(pub.game() / "Cobalt.exe", "MZ-game");  // not published, but must never be touched
    state_before = read_file(pub.state_file());

    pub.files[0].content = "hola v8";
    pub.files[2].content = "map X v8";
    pub.publish(8);
  }

  // Bundles apply in no fixed order and what was applied before a failure
  // stays, so every file holds either its version 7 or its version 8 content:
  // never a broken or missing one. The state still says version 7.
  void expect_nothing_lost() {
    const auto& game = pub.game();
    EXPECT_THAT(read_file(game / "data" / "readme.txt"), ::testing::AnyOf("hola", "hola v8"));
    EXPECT_EQ(entry_text(game / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
    EXPECT_THAT(entry_text(game / "cobalt.grf", "data/map/x.gat"), ::testing::AnyOf("map X", "map X v8"));
    EXPECT_EQ(read_file(game / "bin" / "tool.dll"), "tool v7");
    EXPECT_EQ(read_file(pub.state_file()), state_before);
    EXPECT_FALSE(std::filesystem::exists(game / ".zupatcher.lock"));
    // Nothing beside the published files: no archive named by a bundle, no
    // file set aside.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(game)) names.push_back(e.path().filename().string());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("data", "bin", "cobalt.grf", "Cobalt.exe"));
  }

  // Everything of version 8 is installed and recorded.
  void expect_version_8() {
    const auto& game = pub.game();
    EXPECT_EQ(read_file(game / "data" / "readme.txt"), "hola v8");
    EXPECT_EQ(entry_text(game / "cobalt.grf", "data/map/x.gat"), "map X v8");
    auto state = load_state(pub.state_file());
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state->last_client_version, 8u);
    EXPECT_EQ(state->file_hashes.at("data\\map\\x.gat"), pub.manifest.files[2].hash);
  }

  Publication pub;
  RecordingSink sink;
  std::string state_before;
};

std::string bundle_bytes(std::span<const BundleSource> sources, std::optional<SigningSeed> seed) {
  BundleWriteOptions options;
  options.zstd_level = 3;
  options.signing_seed = seed;
  auto bytes = write_bundle(sources, options);
  if (!bytes.ok()) throw std::runtime_error(bytes.error().render());
  return {bytes->begin(), bytes->end()};
}

// The maps bundle of version 8, as the publication serves it (or with the
// map entry going to another archive).
std::string maps_bundle(const Publication& p, std::optional<SigningSeed> seed = test_seed(),
                        const std::string& archive = "") {
  const BundleSource source{"data/map/x.gat", BundleEntryKind::grf_entry, archive, as_bytes(p.files[2].content)};
  return bundle_bytes(std::span(&source, 1), seed);
}

// An unsigned maps bundle whose table vouches for the map entry alone while
// its blob also holds 64 MiB of zeros: written with a second entry covering
// them, then the table's entry count cut to one.
std::string bomb_bundle(const Publication& p) {
  const std::string zeros(std::size_t{64} << 20, '\0');
  const BundleSource sources[] = {
      {"data/map/x.gat", BundleEntryKind::grf_entry, "", as_bytes(p.files[2].content)},
      {"data/zeros.bin", BundleEntryKind::loose_file, "", as_bytes(zeros)},
  };
  std::string bytes = bundle_bytes(sources, std::nullopt);
  bytes[12] = 1;  // the entry count, little-endian
  return bytes;
}

// The core bundle of version 8 with more entries after the published ones.
std::string core_bundle_with(const Publication& p, std::span<const BundleSource> more) {
  std::vector<BundleSource> sources = {
      {"data/readme.txt", BundleEntryKind::loose_file, "", as_bytes(p.files[0].content)},
      {"data/sprite/a.spr", BundleEntryKind::grf_entry, "cobalt.grf", as_bytes(p.files[1].content)},
  };
  sources.insert(sources.end(), more.begin(), more.end());
  return bundle_bytes(sources, test_seed());
}

// The maps bundle of version 8 with more entries after the published one.
std::string maps_bundle_with(const Publication& p, std::span<const BundleSource> more) {
  std::vector<BundleSource> sources = {
      {"data/map/x.gat", BundleEntryKind::grf_entry, "", as_bytes(p.files[2].content)}};
  sources.insert(sources.end(), more.begin(), more.end());
  return bundle_bytes(sources, test_seed());
}

const std::string planted = "planted";

void expect_absent(const std::filesystem::path& path) {
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
}

SigningSeed other_seed() {
  SigningSeed seed{};
  seed.fill(0x42);
  return seed;
}

const HostileCase hostile_cases[] = {
    {"GarbageBundle", [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", std::string(4096, '\x5a')); },
     "invalid zupatch magic"},
    {"TruncatedBundle",
     [](Publication& p) {
       const std::string whole = maps_bundle(p);
       p.server.serve("/patch/bundles/maps.zpk", whole.substr(0, whole.size() / 2));
     },
     ""},
    {"BundleWithAFlippedContentByte",
     [](Publication& p) {
       std::string whole = maps_bundle(p);
       whole[whole.size() - 80] = static_cast<char>(whole[whole.size() - 80] ^ 0x01);
       p.server.serve("/patch/bundles/maps.zpk", whole);
     },
     ""},
    {"BundleSignedByAnotherKey",
     [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", maps_bundle(p, other_seed())); }, "signature"},
    {"RawFileWithTheWrongHash",
     [](Publication& p) {
       p.files[3].content = "tool v8";
       p.raw_overrides["raw/bin/tool.dll"] = "tool v6";
       p.publish(8);
     },
     "hash mismatch: expected "},
    // A raw download is held to the size the manifest gives the file.
    {"RawFileLargerThanTheManifestSays",
     [](Publication& p) {
       p.files[3].content = "tool v8";
       p.raw_overrides["raw/bin/tool.dll"] = "tool v8" + std::string(4096, '!');
       p.publish(8);
     },
     "archivo demasiado grande"},
    {"ManifestSignedByAnotherKey",
     [](Publication& p) {
       Manifest m = p.manifest;
       sign_manifest(m, other_seed());
       p.server.serve("/manifest.json", write_manifest_json(m));
     },
     "signature"},
    {"CorruptStateFile", [](Publication& p) { write_file(p.state_file(), "{\"last_client_version\": 7, "); },
     "parse state.json"},
    // A bundle's entry goes where the manifest says, never where the bundle
    // names: not into an archive named like a library of the game...
    {"UnsignedEntryBoundForAnArchiveNamedLikeALibrary",
     [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", maps_bundle(p, std::nullopt, "version.dll")); },
     "bundle bundles/maps.zpk does not match the manifest for data/map/x.gat: the GRF archive differs"},
    // ...nor, in a repair, into the game's executable, which would be set aside.
    {"SignedEntryBoundForTheGameExecutableInARepair",
     [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", maps_bundle(p, test_seed(), "Cobalt.exe")); },
     "the GRF archive differs", true},
    {"EntryOfTheWrongKind",
     [](Publication& p) {
       const BundleSource source{"data/map/x.gat", BundleEntryKind::loose_file, "", as_bytes(p.files[2].content)};
       p.server.serve("/patch/bundles/maps.zpk", bundle_bytes(std::span(&source, 1), test_seed()));
     },
     "the kind differs"},
    {"ReplayedOlderSignedBundle",
     [](Publication& p) {
       const std::string old = "map X";
       const BundleSource source{"data/map/x.gat", BundleEntryKind::grf_entry, "", as_bytes(old)};
       p.server.serve("/patch/bundles/maps.zpk", bundle_bytes(std::span(&source, 1), test_seed()));
     },
     "bundle bundles/maps.zpk does not match the manifest for data/map/x.gat: the digest differs"},
    {"EmptySignedBundle",
     [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", bundle_bytes({}, test_seed())); },
     "1 pending file(s) not delivered, the first: data/map/x.gat"},
    {"PendingFileWithNoBundleName",
     [](Publication& p) {
       p.manifest.files[2].bundle.reset();
       p.server.serve("/manifest.json", signed_text(p.manifest));
     },
     "1 pending file(s) not delivered, the first: data/map/x.gat"},
    {"DecompressionBomb", [](Publication& p) { p.server.serve("/patch/bundles/maps.zpk", bomb_bundle(p)); },
     "unsigned bundle blob larger than the 8 bytes its entries hold"},
    {"RollbackToAnOlderVersion", [](Publication& p) { p.publish(6); },
     "client version 6 is older than the installed 7"},
    {"RollbackInARepair", [](Publication& p) { p.publish(6); }, "client version 6 is older than the installed 7", true},
    // A signed bundle may carry more than the manifest lists: skipped, never
    // written. A mirror replaying an older signed bundle (one that still held
    // a library the current manifest dropped) under this bundle's name
    // installs nothing the manifest does not list.
    {"SignedBundleWithAnUnlistedEntry",
     [](Publication& p) {
       const BundleSource more[] = {
           {"data/extra.txt", BundleEntryKind::loose_file, "", as_bytes(planted)},
           {"dinput8.dll", BundleEntryKind::loose_file, "", as_bytes(planted)},
           {"data/extra.spr", BundleEntryKind::grf_entry, "", as_bytes(planted)},
       };
       p.server.serve("/patch/bundles/maps.zpk", maps_bundle_with(p, more));
     },
     nullptr, false,
     [](const Publication& p) {
       expect_absent(p.game() / "data" / "extra.txt");
       expect_absent(p.game() / "dinput8.dll");
       EXPECT_EQ(find_entry(*open_archive(p.game() / "cobalt.grf"), "data/extra.spr"), nullptr);
     }},
    // Another spelling of a listed path (letter case, "./", a doubled
    // separator) is the same file on the player's disk: it never overrides
    // the listed one, whichever order the bundle gives them in.
    {"SignedBundleWithAliasesOfListedFiles",
     [](Publication& p) {
       const BundleSource more[] = {
           {"./data/readme.txt", BundleEntryKind::loose_file, "", as_bytes(planted)},
           {"data//readme.txt", BundleEntryKind::loose_file, "", as_bytes(planted)},
           {"Data/ReadMe.TXT", BundleEntryKind::loose_file, "", as_bytes(planted)},
           {"DATA/SPRITE/A.SPR", BundleEntryKind::grf_entry, "cobalt.grf", as_bytes(planted)},
       };
       p.server.serve("/patch/bundles/core.zpk", core_bundle_with(p, more));
       const BundleSource map_alias[] = {{"./data/MAP/x.gat", BundleEntryKind::grf_entry, "", as_bytes(planted)}};
       p.server.serve("/patch/bundles/maps.zpk", maps_bundle_with(p, map_alias));
     },
     nullptr, false,
     [](const Publication& p) {
       EXPECT_EQ(entry_text(p.game() / "cobalt.grf", "data/sprite/a.spr"), "sprite A");
       EXPECT_EQ(read_file(p.game() / "data" / "readme.txt"), p.files[0].content);
#ifndef _WIN32
       expect_absent(p.game() / "Data");  // on Windows the same folder as "data"
#endif
     }},
    // An entry of a file the manifest delivers through another bundle is
    // not taken from this one, whatever it holds.
    {"EntryListedUnderAnotherBundle",
     [](Publication& p) {
       const BundleSource more[] = {{"data/readme.txt", BundleEntryKind::loose_file, "", as_bytes(planted)}};
       p.server.serve("/patch/bundles/maps.zpk", maps_bundle_with(p, more));
     },
     nullptr},
    // Raw files are named by their content: six files of one content are one
    // download, applied six times.
    {"IdenticalRawFiles",
     [](Publication& p) {
       const std::string same = HttpsServer::generated_body(256 * 1024);
       for (int i = 0; i < 6; ++i) {
         p.add({"bin/same" + std::to_string(i) + ".dat", same, FileTarget::filesystem, std::nullopt, std::nullopt});
       }
       p.publish(8);
       const std::string name = "raw/" + hash_hex(as_bytes(same));
       for (auto& file : p.manifest.files) {
         if (file.path.starts_with("bin/same")) file.raw = name;
       }
       p.server.serve("/patch/" + name, same);
       p.server.serve("/manifest.json", signed_text(p.manifest));
     },
     nullptr, false,
     [](const Publication& p) {
       const std::string same = HttpsServer::generated_body(256 * 1024);
       for (int i = 0; i < 6; ++i) EXPECT_EQ(read_file(p.game() / "bin" / ("same" + std::to_string(i) + ".dat")), same);
       EXPECT_EQ(p.server.requests("/patch/raw/" + hash_hex(as_bytes(same))), 1);
     }},
    // A link planted at the name the file used to be written under (a shared
    // install) must not take the write outside the game folder.
    {"LinkAtTheTemporaryName",
     [](Publication& p) {
       write_file(p.temp_base() / "outside.txt", "outside");
       ZU_MAKE_SYMLINK_OR_SKIP(p.temp_base() / "outside.txt", p.game() / "data" / "readme.zupatch_tmp");
     },
     nullptr, false,
     [](const Publication& p) {
       EXPECT_EQ(read_file(p.temp_base() / "outside.txt"), "outside");
       EXPECT_FALSE(std::filesystem::is_symlink(p.game() / "data" / "readme.txt"));
     }},
    // Applied downloads leave the work folder, and so do partial ones of an
    // older publication; the work folder does not grow with every release.
    {"WorkFolderLeftovers",
     [](Publication& p) {
       const auto work = p.inputs().work_dir;
       std::filesystem::create_directories(work / "bundles");
       write_file(work / "bundles" / "old.zupatcher_download_tmp", "half of an old bundle");
       write_file(work / "bundles" / "old.zupatcher_download_part", "record of it");
     },
     nullptr, false,
     [](const Publication& p) {
       std::vector<std::string> left;
       std::error_code ec;
       for (const auto& e : std::filesystem::recursive_directory_iterator(p.inputs().work_dir, ec)) {
         if (e.is_regular_file()) left.push_back(e.path().filename().string());
       }
       EXPECT_THAT(left, ::testing::Each(
                             ::testing::Not(::testing::AnyOf(::testing::HasSubstr(".zpk"), ::testing::HasSubstr("tool"),
                                                             ::testing::HasSubstr("zupatcher_download")))));
     }},
};

TEST_P(HostilePublication, FailsClearlyAndLosesNothingThatWasCorrect) {
  const HostileCase& c = GetParam();
  c.spoil(pub);
  if (std::string_view(c.name) == "CorruptStateFile") state_before = read_file(pub.state_file());

  sink = {};
  const auto status = run_update(pub.inputs(c.repair), sink);
  EXPECT_EQ(read_file(pub.game() / "Cobalt.exe"), "MZ-game");
  if (c.error == nullptr) {
    ASSERT_TRUE(status.ok()) << status.error().render();
    expect_version_8();
    if (c.also) c.also(pub);
    return;
  }
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().render().find(c.error), std::string::npos) << status.error().render();
  expect_nothing_lost();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePublication, ::testing::ValuesIn(hostile_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           return std::string(param.param.name);
                         });

class HostileGameFolder : public HostilePublication {};

// The start-up check and `zupatch check` refuse an older manifest as the
// update does, instead of planning a rollback.
TEST_F(HostileGameFolder, TheCheckRefusesARollbackToo) {
  pub.publish(6);
  const auto outcome = check_client(pub.inputs());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().kind(), ErrorKind::rollback_refused) << outcome.error().render();
  EXPECT_EQ(outcome.error().params(), (std::vector<std::string>{"6", "7"}));
}

// A folder of the game that is a link to somewhere else must not let the
// update write outside the game folder.
TEST_F(HostileGameFolder, ALinkedFolderPointingOutsideIsRefused) {
  TempDir outside;
  ZU_MAKE_SYMLINK_OR_SKIP(outside.path(), pub.game() / "linked");
  pub.add({"linked/planted.txt", "planted", FileTarget::filesystem, std::nullopt, "bundles/linked.zpk"});
  pub.publish(8);

  const auto status = run_update(pub.inputs(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().render(), "resolved path escapes game directory: linked/planted.txt");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_EQ(read_file(pub.state_file()), state_before);
}

// A signed core bundle of version 8 whose second entry climbs out of the game
// folder. The writer refuses such names, so the name is changed in the bytes
// and the bundle signed again, as a hostile publisher holding the key could.
std::string core_bundle_with_traversal(const Publication& p) {
  const std::string evil = "evil";
  const BundleSource sources[] = {
      {"data/readme.txt", BundleEntryKind::loose_file, "", as_bytes(p.files[0].content)},
      {"xx/escaped.txt", BundleEntryKind::loose_file, "", as_bytes(evil)},
      {"data/sprite/a.spr", BundleEntryKind::grf_entry, "cobalt.grf", as_bytes(p.files[1].content)},
  };
  BundleWriteOptions options;
  options.signing_seed = test_seed();
  auto written = write_bundle(sources, options);
  if (!written.ok()) throw std::runtime_error(written.error().render());
  std::string bytes(written->begin(), written->end());
  const auto at = bytes.find("xx/escaped.txt");
  if (at == std::string::npos) throw std::runtime_error("entry name not found in the table");
  bytes.replace(at, 2, "..");
  const std::size_t signed_length = bytes.size() - 64;
  const Signature signature = sign_ed25519(test_seed(), as_bytes(std::string_view(bytes).substr(0, signed_length)));
  bytes.replace(signed_length, 64, reinterpret_cast<const char*>(signature.data()), signature.size());
  return bytes;
}

// The manifest does not list the climbing entry: it is skipped, never
// written, and the run delivers what the manifest lists.
TEST_F(HostileGameFolder, ATraversalEntryMidBundleIsSkipped) {
  pub.server.serve("/patch/bundles/core.zpk", core_bundle_with_traversal(pub));

  const auto status = run_update(pub.inputs(), sink);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_EQ(read_file(pub.game() / "data" / "readme.txt"), "hola v8");
  EXPECT_FALSE(std::filesystem::exists(pub.game().parent_path() / "escaped.txt"));
  EXPECT_THAT(sink.logs, ::testing::Contains(::testing::HasSubstr("escaped.txt")));
  EXPECT_FALSE(std::filesystem::exists(pub.game() / ".zupatcher.lock"));
}

}  // namespace
}  // namespace zu::test
