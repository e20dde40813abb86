// The plan hashes the files it must look into on several threads; its
// answer must still be exactly the changed files, in manifest order.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"

namespace zu {
namespace {

std::string content_of(std::size_t i) {
  // Some files past the size where loose files are hashed from a mapping.
  const std::size_t size = i % 7 == 0 ? (std::size_t{1} << 20) + i : 100 + i * 37;
  std::string text(size, '\0');
  for (std::size_t k = 0; k < size; ++k) text[k] = static_cast<char>((k * 131 + i) % 251);
  return text;
}

TEST(PlanUpdates, HashesOnEveryCoreAndKeepsTheManifestOrder) {
  test::TempDir game;
  CheckInputs inputs;
  inputs.game_dir = game.path();
  inputs.default_grf = "data.grf";
  inputs.verify_hashes = true;

  // Loose files and GRF items alternate in the manifest.
  constexpr std::size_t count = 96;
  std::vector<ManifestFile> files;
  std::vector<std::string> contents;
  std::vector<std::string> names;
  LocalState state;
  for (std::size_t i = 0; i < count; ++i) {
    ManifestFile f;
    contents.push_back(content_of(i));
    f.path = (i % 2 == 0 ? "loose/file_" : "inside/item_") + std::to_string(i) + ".bin";
    f.size = contents.back().size();
    f.hash = hash_hex(as_bytes(contents.back()));
    f.target = i % 2 == 0 ? FileTarget::filesystem : FileTarget::grf;
    state.file_hashes.emplace(state_key(f.path), f.hash);
    files.push_back(f);
  }
  // Changed in place (same size): loose 0, 18, 94; items 5, 41. A loose file
  // of another size (quick rule) and an item missing from the archive.
  const std::set<std::size_t> changed = {0, 5, 18, 41, 94};
  const std::size_t resized = 60;
  const std::size_t missing = 77;
  std::vector<GrfNewEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::string& text = contents[i];
    if (changed.contains(i)) text[text.size() / 2] ^= 0x5A;
    if (i == resized) text += "longer";
    if (i % 2 == 0) {
      test::write_file(game / files[i].path, text);
    } else if (i != missing) {
      entries.push_back({files[i].path, as_bytes(text)});
    }
  }
  ASSERT_TRUE(put_entries(game / "data.grf", entries, false).status.ok());

  std::vector<std::string> want;
  for (std::size_t i = 0; i < count; ++i) {
    if (changed.contains(i) || i == resized || i == missing) want.push_back(files[i].path);
  }
  for (int round = 0; round < 3; ++round) {  // the threads' timing differs between rounds
    std::vector<std::string> got;
    const auto plan = plan_updates(inputs, files, state);
    ASSERT_TRUE(plan.ok());
    for (const auto& f : *plan) got.push_back(f.path);
    EXPECT_EQ(got, want);
  }
}

// A cancel ends the plan with the cancelled kind, whether it comes before
// the first file or part-way through the hashing (asked from the hashing
// threads); no partial plan is given as the answer.
TEST(PlanUpdates, ACancelWhileHashingEndsThePlanAsCancelled) {
  test::TempDir game;
  CheckInputs inputs;
  inputs.game_dir = game.path();
  inputs.default_grf = "data.grf";
  inputs.verify_hashes = true;
  std::vector<ManifestFile> files;
  std::vector<GrfNewEntry> entries;
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < 24; ++i) contents.push_back(content_of(i));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    ManifestFile f;
    f.path = (i % 2 == 0 ? "loose/file_" : "inside/item_") + std::to_string(i) + ".bin";
    f.size = contents[i].size();
    f.hash = hash_hex(as_bytes(contents[i]));
    f.target = i % 2 == 0 ? FileTarget::filesystem : FileTarget::grf;
    if (i % 2 == 0) test::write_file(game.path() / f.path, contents[i]);
    files.push_back(f);
  }
  // Entries view their names: taken from the kept list, not the loop's copy.
  for (std::size_t i = 1; i < files.size(); i += 2) entries.push_back({files[i].path, as_bytes(contents[i])});
  ASSERT_TRUE(put_entries(game.path() / "data.grf", entries, false).status.ok());
  ASSERT_TRUE(plan_updates(inputs, files, LocalState{}).ok());  // nothing pending, nothing cancelled

  for (const int after : {0, 3}) {
    SCOPED_TRACE(after);
    std::atomic<int> asked{0};
    inputs.cancelled = [&] { return asked.fetch_add(1) >= after; };
    const auto plan = plan_updates(inputs, files, LocalState{});
    ASSERT_FALSE(plan.ok());
    EXPECT_TRUE(plan.error().cancelled());
  }
}

}  // namespace
}  // namespace zu
