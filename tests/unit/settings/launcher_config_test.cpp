/*
 * Checks shipped_launcher_config: its fixed branding, client and window values, and how it places
 * the game, per-user data and work folders under the three base paths it is given. It then checks
 * that check_inputs and update_inputs take the engine settings from that configuration, so edits
 * made to the engine fields after construction reach both.
 */
#include "app/launcher_config.h"

#include <gtest/gtest.h>

namespace zu::app {
namespace {

TEST(LauncherConfig, ShippedValuesAndFolders) {
  const auto c = shipped_launcher_config("/games/zu", "/home/p/AppData/Local", "/var/tmp");
  EXPECT_EQ(c.engine.server_id, "cobalt-reach-zu");
  EXPECT_EQ(c.server_name, "Cobalt Reach ZU");
  EXPECT_EQ(c.client_exe, "Cobalt Reach Embervale.exe");
  EXPECT_EQ(c.client_args, std::vector<std::string>{"0iny4"});
  EXPECT_EQ(c.window_size[0], 1280u);
  EXPECT_EQ(c.window_size[1], 720u);
  EXPECT_EQ(c.default_news.size(), 5u);
  EXPECT_EQ(c.default_news.front(), "Última actualización del reino");
  EXPECT_EQ(c.tagline, "Clásico · Comunidad Cobalt Reach");
  EXPECT_EQ(c.status_port, 6900);
  EXPECT_FLOAT_EQ(c.header_ratio, 0.46F);
  EXPECT_EQ(c.game_dir, std::filesystem::path("/games/zu"));
  // The data folder is the per-user base, then the server id, then zupatcher; the work folder puts
  // zupatcher before the server id under the temporary base.
  EXPECT_EQ(c.data_dir, std::filesystem::path("/home/p/AppData/Local/cobalt-reach-zu/zupatcher"));
  EXPECT_EQ(c.work_dir, std::filesystem::path("/var/tmp/zupatcher/cobalt-reach-zu"));
}

// The check and the update read the game and per-user folders, the URLs the
// channel selects and the engine's settings; the update adds the repair
// flag, the work folder and the archive writes.
TEST(LauncherConfig, EngineInputsComeFromTheConfiguration) {
  auto c = shipped_launcher_config("/games/zu", "/data", "/tmp");
  c.engine.channel = "staging";
  c.engine.fallback_manifest_urls = {"https://f/m.json"};
  c.engine.public_key_hex = "ab";
  c.engine.extra_ca_file = "/ca.pem";
  c.engine.verify_hashes = false;
  c.engine.atomic_grf_writes = true;

  const CheckInputs check = check_inputs(c);
  EXPECT_EQ(check.game_dir, std::filesystem::path("/games/zu"));
  EXPECT_EQ(check.state_file, std::filesystem::path("/data/cobalt-reach-zu/zupatcher/state.json"));
  // With the channel set to staging, the staging manifest URL comes first and the fallback URLs
  // follow it.
  EXPECT_EQ(check.manifest_urls, (std::vector<std::string>{*c.engine.staging_manifest_url, "https://f/m.json"}));
  EXPECT_EQ(check.public_key_hex, "ab");
  EXPECT_EQ(check.extra_ca_file, "/ca.pem");
  EXPECT_EQ(check.default_grf, "cobalt.grf");
  EXPECT_FALSE(check.verify_hashes);
  EXPECT_FALSE(check.repair);

  // The second argument sets the repair flag, and grf_writes carries it along with the atomic
  // setting.
  const UpdateInputs update = update_inputs(c, true);
  EXPECT_EQ(update.state_file, check.state_file);
  EXPECT_EQ(update.manifest_urls, check.manifest_urls);
  EXPECT_TRUE(update.repair);
  EXPECT_EQ(update.work_dir, std::filesystem::path("/tmp/zupatcher/cobalt-reach-zu"));
  EXPECT_TRUE(update.atomic_grf_writes);
  EXPECT_TRUE(update.grf_writes().repair);
  EXPECT_TRUE(update.grf_writes().atomic);
}

}  // namespace
}  // namespace zu::app
