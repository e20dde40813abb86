/*
 * Pins the values the build ships with, and checks how the game folder comes from the executable's
 * path: the path's parent folder, or "." when there is no path.
 */
#include "zu/build_config.h"

#include <gtest/gtest.h>

namespace zu {
namespace {

TEST(EngineConfig, ShippedValues) {
  const auto c = shipped_engine_config();
  EXPECT_EQ(launcher_version(), "0.1.1");
  EXPECT_EQ(c.default_grf, "cobalt.grf");
  EXPECT_EQ(c.server_id, "cobalt-reach-zu");
  EXPECT_TRUE(c.manifest_url.ends_with("manifest.json"));
  EXPECT_TRUE(c.staging_manifest_url.has_value() && c.staging_manifest_url->ends_with("manifest-staging.json"));
  EXPECT_TRUE(c.verify_hashes);
  EXPECT_FALSE(c.atomic_grf_writes);
}

TEST(EngineConfig, GameFolderIsTheExecutablesFolderOrDot) {
  EXPECT_EQ(game_dir_of(std::filesystem::path("/games/zu/zupatcher.exe")), std::filesystem::path("/games/zu"));
  // A bare file name has an empty parent, so it gives the same "." as an unknown path.
  EXPECT_EQ(game_dir_of(std::filesystem::path("zupatcher.exe")), std::filesystem::path("."));
  EXPECT_EQ(game_dir_of(std::nullopt), std::filesystem::path("."));
}

}  // namespace
}  // namespace zu
