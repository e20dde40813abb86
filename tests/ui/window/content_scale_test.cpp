// The launcher at the desktop's text scale (Xft.dpi) under Xvfb: the window's
// physical size follows the scale, fitted to the screen, and text drawn at
// 192 dpi is rasterised for it, sharper than the 96-dpi picture enlarged as
// a system stretches a window that does not follow the scale. The pictures
// stay in the build folder (ui_shots/scale_<dpi>dpi_<screen>.png).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "png_picture.h"
#include "sharpness.h"
#include "support/temp_dir.h"

namespace zu::test::scale {
namespace {

namespace fs = std::filesystem;

const fs::path scale_shots_dir = fs::path(ZU_BUILD_DIR) / "ui_shots";

struct Screen {
  int dpi;
  int width;  // of the virtual screen
  int height;
};

std::string screen_name(const Screen& s) {
  return std::to_string(s.dpi) + "dpi_" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Runs the launcher's screenshot mode on a virtual screen whose desktop
// resources say Xft.dpi (the server keeps them only with -noreset: it
// otherwise starts afresh when the first client leaves), with particles off
// so that nothing but the scale differs between pictures.
fs::path shoot_at(const Screen& s) {
  fs::create_directories(scale_shots_dir);
  const fs::path shot = scale_shots_dir / ("scale_" + screen_name(s) + ".png");
  fs::remove(shot);
  TempDir home;
  const fs::path settings = home / "cobalt-reach-zu" / "zupatcher" / "launcher.json";
  fs::create_directories(settings.parent_path());
  write_file(settings, "{\"lang\": \"es\", \"particles\": false}");
  const fs::path err = home / "stderr.txt";
  const std::string command =
      "env LOCALAPPDATA='" + home.path().string() + "' ZUPATCHER_SHOT_STATE=idle ZUPATCHER_SHOT='" + shot.string() +
      "' timeout 120 xvfb-run -a -s '-screen 0 " + std::to_string(s.width) + "x" + std::to_string(s.height) +
      "x24 -nolisten tcp -noreset' sh -c \"xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi: " +
      std::to_string(s.dpi) + "' && exec '" + ZUPATCHER_EXE + "'\" > /dev/null 2> '" + err.string() + "'";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << screen_name(s) << ": " << read_file(err);
  return shot;
}

// Each screen is shot once for all the tests that look at it.
const Picture& picture_at(const Screen& s) {
  static std::map<std::string, Picture> shots;
  const std::string key = screen_name(s);
  auto found = shots.find(key);
  if (found == shots.end()) found = shots.emplace(key, load_picture(shoot_at(s))).first;
  return found->second;
}

TEST(ContentScale, WindowFollowsTheScaleFittedToTheScreen) {
  struct Case {
    Screen screen;
    int want_w, want_h;
  };
  const Case cases[] = {
      {{96, 3840, 2160}, 1280, 720},
      {{144, 3840, 2160}, 1920, 1080},
      {{192, 3840, 2160}, 2560, 1440},
      {{144, 1600, 900}, 1600, 900},  // 1920 × 1080 would not fit: shrunk, proportions kept
  };
  for (const auto& c : cases) {
    const Picture& pic = picture_at(c.screen);
    ASSERT_NE(pic.px, nullptr) << screen_name(c.screen);
    EXPECT_EQ(pic.w, c.want_w) << screen_name(c.screen);
    EXPECT_EQ(pic.h, c.want_h) << screen_name(c.screen);
    // The shape scales with it: the 26-logical-pixel cut corners stay
    // transparent, the inside opaque.
    const double s = c.want_w / 1280.0;
    const auto px = [&](double x, double y) {
      return pic.at(static_cast<int>(std::lround(x * s)), static_cast<int>(std::lround(y * s)));
    };
    EXPECT_EQ(px(5, 5)[3], 0) << screen_name(c.screen);
    EXPECT_EQ(px(1274, 5)[3], 0) << screen_name(c.screen);
    EXPECT_EQ(px(640, 300)[3], 255) << screen_name(c.screen);
  }
}

TEST(ContentScale, TextAt192DpiIsSharperThanThe96DpiPictureEnlarged) {
  const Picture& at96 = picture_at({96, 3840, 2160});
  const Picture& at192 = picture_at({192, 3840, 2160});
  ASSERT_NE(at96.px, nullptr);
  ASSERT_NE(at192.px, nullptr);
  ASSERT_EQ(at192.w, at96.w * 2);
  const Grey sharp = grey(at192);
  const Grey stretched = enlarged_twice(grey(at96));
  // Logical rectangles of the 1280 × 720 layout: the news panel's title and
  // the label of the status panel's first action button.
  struct Area {
    const char* name;
    int x0, y0, x1, y1;
  };
  for (const Area& a : {Area{"title", 68, 428, 300, 462}, Area{"button label", 772, 584, 878, 610}}) {
    const double crisp = laplacian_variance(sharp, a.x0 * 2, a.y0 * 2, a.x1 * 2, a.y1 * 2);
    const double blurred = laplacian_variance(stretched, a.x0 * 2, a.y0 * 2, a.x1 * 2, a.y1 * 2);
    EXPECT_GE(crisp, sharper_than_stretched * blurred) << a.name << ": " << crisp << " vs " << blurred;
  }
}

}  // namespace
}  // namespace zu::test::scale
