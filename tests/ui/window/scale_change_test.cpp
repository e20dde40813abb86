// A content scale that changes while the window is open (a move to a monitor
// with another scale), reported through the shell's hook since X11 gives
// every monitor one scale: the fonts are rasterised again and the window is
// laid out again at its logical size times the new scale. The pictures stay
// in the build folder (ui_shots/rescaled_*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/screens/launcher_view.h"
#include "app/window_layout.h"
#include "in_display.h"
#include "png_picture.h"
#include "sharpness.h"
#include "support/temp_dir.h"
#include "unit/app_state/fakes.h"
#include "window/window_shell.h"

namespace zu::test::rescale {
namespace {

namespace fs = std::filesystem;

// The ready screen in an 860 × 600 window, particles off; `hooks` may change
// the scale on the way. Returns the screenshot mode's picture.
Picture shoot_rescaled(const std::string& file, const ui::ShellHooks& hooks) {
  const fs::path dir = fs::path(ZU_BUILD_DIR) / "ui_shots";
  fs::create_directories(dir);
  const fs::path path = dir / file;
  fs::remove(path);
  TempDir home;
  ui::WindowOptions options;
  options.title = "scale change";
  options.app_name = options.title;
  options.window_size = {860, 600};
  options.minimum_size = app::min_window_size;
  options.shot = dev_shot::ShotRequest{path, "idle"};
  app::Launch launch;
  launch.config = app::shipped_launcher_config(home.path(), home.path(), home / "tmp");
  launch.settings.particles = false;
  launch.shot = options.shot;
  const Status status = ui::run_window(
      options,
      [&](ui::FrameContext& ctx) -> Result<std::unique_ptr<ui::WindowApp>> {
        ui::LauncherServices services{std::make_unique<app::test::FakeTasks>(),
                                      std::make_shared<app::StatusSlot>(app::StatusCode::online),
                                      [](const app::LauncherConfig&) { return ok(); }};
        return std::unique_ptr<ui::WindowApp>(ui::make_launcher_app(launch, ctx, std::move(services)));
      },
      hooks);
  EXPECT_TRUE(status.ok()) << status.error().render();
  return load_picture(path);
}

TEST(ScaleChange, FontsAreRasterisedAgainAndTheWindowRelaidAtTheNewScale) {
  if (!in_display()) return;
  const Picture before = shoot_rescaled("rescaled_1x.png", {});
  // The second frame learns of the new scale, after the first has drawn
  // with (and uploaded) the old fonts.
  int frames = 0;
  ui::ShellHooks hooks;
  hooks.report_content_scale = [&]() -> std::optional<float> {
    return ++frames == 2 ? std::optional<float>(2.0F) : std::nullopt;
  };
  const Picture after = shoot_rescaled("rescaled_2x.png", hooks);
  ASSERT_NE(before.px, nullptr);
  ASSERT_NE(after.px, nullptr);
  ASSERT_EQ(before.w, 860);
  // The same logical 860 × 600, now in twice the pixels (taller than the
  // virtual screen: the minimum size wins over fitting).
  ASSERT_EQ(after.w, 1720);
  ASSERT_EQ(after.h, 1200);
  EXPECT_EQ(after.at(10, 10)[3], 0);
  EXPECT_EQ(after.at(860, 600)[3], 255);
  // The status header's title and line: drawn from new rasters, not the old
  // ones stretched.
  const Grey sharp = grey(after);
  const Grey stretched = enlarged_twice(grey(before));
  const double crisp = laplacian_variance(sharp, 1052, 636, 1600, 760);
  const double blurred = laplacian_variance(stretched, 1052, 636, 1600, 760);
  EXPECT_GE(crisp, sharper_than_stretched * blurred) << crisp << " vs " << blurred;
}

}  // namespace
}  // namespace zu::test::rescale
