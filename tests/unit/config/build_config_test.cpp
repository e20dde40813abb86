#include <gtest/gtest.h>

#include "zu/build_config.h"

namespace zu {
namespace {

TEST(BuildConfig, ShippedValuesAndGameFolder) {
  const auto c = shipped_build_config("/games/zu");
  EXPECT_EQ(launcher_version(), "0.1.1");
  EXPECT_EQ(c.server_name, "Cobalt Reach ZU");
  EXPECT_EQ(c.client_exe, "Cobalt Reach Embervale.exe");
  EXPECT_EQ(c.client_args, std::vector<std::string>{"0iny4"});
  EXPECT_EQ(c.default_grf, "cobalt.grf");
  EXPECT_EQ(c.server_id, "cobalt-reach-zu");
  EXPECT_EQ(c.window_size[0], 1280u);
  EXPECT_EQ(c.window_size[1], 720u);
  EXPECT_EQ(c.default_news.size(), 5u);
  EXPECT_EQ(c.default_news.front(), "Última actualización del reino");
  EXPECT_EQ(c.tagline, "Clásico · Comunidad Cobalt Reach");
  EXPECT_EQ(c.status_port, 6900);
  EXPECT_FLOAT_EQ(c.header_ratio, 0.46F);
  EXPECT_TRUE(c.manifest_url.ends_with("manifest.json"));
  EXPECT_TRUE(c.staging_manifest_url.has_value() && c.staging_manifest_url->ends_with("manifest-staging.json"));
  EXPECT_EQ(c.game_dir, std::filesystem::path("/games/zu"));

  const PatchContext ctx(c, true);
  EXPECT_TRUE(ctx.repair);
  EXPECT_EQ(ctx.manifest_url, c.manifest_url);
}

TEST(BuildConfig, GameFolderIsTheExecutablesFolderOrDot) {
  EXPECT_EQ(game_dir_of(std::filesystem::path("/games/zu/zupatcher.exe")), std::filesystem::path("/games/zu"));
  EXPECT_EQ(game_dir_of(std::filesystem::path("zupatcher.exe")), std::filesystem::path("."));
  EXPECT_EQ(game_dir_of(std::nullopt), std::filesystem::path("."));
}

}  // namespace
}  // namespace zu
