// Runs the launcher in screenshot mode under Xvfb and checks the pictures it
// writes. The PNGs stay in the build folder (ui_shots/) to be looked at.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "png_picture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path shots_dir = fs::path(ZU_BUILD_DIR) / "ui_shots";

using zu::test::Picture;

Picture load(const fs::path& path) { return zu::test::load_picture(path); }

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct LauncherRun {
  int status = -1;
  std::string stderr_text;
};

// The launcher with ZUPATCHER_SHOT (when given) and the state, a private
// LOCALAPPDATA, on a virtual 1920 × 1080 screen with an alpha channel.
LauncherRun run_launcher(const std::optional<std::string>& shot, const std::string& state,
                         const fs::path& local_app_data) {
  const fs::path err = local_app_data / "stderr.txt";
  std::string env = "LOCALAPPDATA=" + quoted(local_app_data.string()) + " ZUPATCHER_SHOT_STATE=" + quoted(state);
  if (shot) env += " ZUPATCHER_SHOT=" + quoted(*shot);
  const std::string command = "env " + env + " timeout 120 xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' " +
                              quoted(ZUPATCHER_EXE) + " > /dev/null 2> " + quoted(err.string());
  const int raw = std::system(command.c_str());
  LauncherRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.stderr_text = zu::test::read_file(err);
  return run;
}

class ScreenshotTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenshotTest, WindowShapeFrameAndTint) {
  const std::string state = GetParam();
  fs::create_directories(shots_dir);
  const fs::path shot = shots_dir / (state + ".png");
  fs::remove(shot);
  zu::test::TempDir home;
  const LauncherRun run = run_launcher(shot.string(), state, home.path());
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const Picture pic = load(shot);
  ASSERT_NE(pic.px, nullptr) << shot;
  ASSERT_EQ(pic.w, 1280);
  ASSERT_EQ(pic.h, 720);

  // Transparent outside the 26-px cut corners, opaque inside the window.
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 5}, {18, 2}, {1279, 0}, {1274, 5}, {0, 719}, {5, 714}, {1279, 719}}) {
    EXPECT_EQ(pic.at(x, y)[3], 0) << x << "," << y;
  }
  EXPECT_EQ(pic.at(640, 300)[3], 255);
  EXPECT_EQ(pic.at(200, 1)[3], 255);

  // The outer gold outline (inset 1, 2.2 px) along the four edges; a dialog
  // dims the whole window, frame included, to 41 %.
  const bool dialog = state == "details" || state == "repair";
  const int scale = dialog ? 41 : 100;
  for (const auto& [x, y] : {std::pair{640, 1}, {1, 360}, {1278, 360}, {640, 718}}) {
    const stbi_uc* p = pic.at(x, y);
    EXPECT_GT(p[0], 150 * scale / 100) << x << "," << y;
    EXPECT_GT(p[0], p[2] + 60 * scale / 100) << x << "," << y;
    EXPECT_GT(p[1], p[2] + 30 * scale / 100) << x << "," << y;
  }

  // The picture is darkened towards the bottom: compared with the picture
  // itself, a spot near the bottom between the panels keeps much less of its
  // brightness than one in the middle of the window.
  int bw = 0, bh = 0, n = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> bg(stbi_load(ZUPATCHER_BACKGROUND, &bw, &bh, &n, 4), stbi_image_free);
  ASSERT_NE(bg, nullptr);
  Picture source;
  source.w = bw;
  source.h = bh;
  source.px = std::move(bg);
  const auto kept = [&](int x, int y) {
    const int sx = x * source.w / pic.w;
    const int sy = y * source.h / pic.h;
    return pic.luminance(x, y) / std::max(1.0, source.luminance(sx, sy, 4));
  };
  if (!dialog) {
    const double middle = kept(627, 360);
    const double bottom = kept(627, 675);
    EXPECT_GT(middle, 0.8) << middle;
    EXPECT_LT(bottom, middle * 0.7) << bottom << " vs " << middle;
  }
}

// Places of the 1280 × 720 main window: the status panel's content starts at
// (766.96, 426.8); its header is 70 high, the action area starts 152 lower.
constexpr int medallion_x = 803;
constexpr int medallion_y = 462;
constexpr int play_x = 1040;  // inside the play button, left of its label
constexpr int play_y = 598;

// The largest difference between two channels over the medallion's square:
// how strongly its accent leans towards one colour.
int medallion_lean(const Picture& pic, int towards, int away) {
  int best = -255;
  for (int y = medallion_y - 24; y <= medallion_y + 24; ++y) {
    for (int x = medallion_x - 24; x <= medallion_x + 24; ++x)
      best = std::max(best, pic.at(x, y)[towards] - pic.at(x, y)[away]);
  }
  return best;
}

class ScreenContentTest : public ::testing::TestWithParam<const char*> {};

// Each screen in Spanish (the default) and in English, saved for review as
// ui_shots/es_<state>.png and ui_shots/en_<state>.png.
TEST_P(ScreenContentTest, MedallionPlayButtonAndDimmingFollowTheScreen) {
  const std::string state = GetParam();
  fs::create_directories(shots_dir);
  for (const char* lang : {"es", "en"}) {
    zu::test::TempDir home;
    const fs::path settings = home / "cobalt-reach-zu" / "zupatcher" / "launcher.json";
    fs::create_directories(settings.parent_path());
    zu::test::write_file(settings, std::string("{\"lang\": \"") + lang + "\", \"particles\": true}");
    const fs::path shot = shots_dir / (std::string(lang) + "_" + state + ".png");
    fs::remove(shot);
    ASSERT_EQ(run_launcher(shot.string(), state, home.path()).status, 0);
    const Picture pic = load(shot);
    ASSERT_NE(pic.px, nullptr) << shot;

    const bool dialog = state == "details" || state == "repair";
    const bool ready = state == "idle" || state == "offline" || state == "settings" || state == "repair";
    if (!dialog) {
      // The medallion's accent: green when ready, blue while working, red
      // for a problem, gold while checking.
      const int green = medallion_lean(pic, 1, 0);  // accents: (140,236,168) ready
      const int blue = medallion_lean(pic, 2, 0);   // (170,205,255) working
      const int red = medallion_lean(pic, 0, 1);    // (255,150,130) problem
      const int gold = medallion_lean(pic, 0, 2);   // (241,208,120) checking
      const std::string what = std::string(lang) + " " + state;
      if (ready) {
        EXPECT_GT(green, 50) << what;
      } else if (state == "patching") {
        EXPECT_GT(blue, 60) << what;
        EXPECT_GT(blue, green + 20) << what;
      } else if (state == "checking") {
        EXPECT_GT(gold, 60) << what;
        EXPECT_LT(red, 60) << what;
      } else {
        EXPECT_GT(red, 60) << what;
        EXPECT_LT(green, 50) << what;
      }
      // The play button is gold only when the client is ready.
      const double pr = pic.mean(play_x, play_y, 0, 2);
      const double pb = pic.mean(play_x, play_y, 2, 2);
      if (ready) {
        EXPECT_GT(pr, pb + 60) << lang << " " << state;
      } else {
        EXPECT_LT(pr, pb + 40) << lang << " " << state;
      }
    } else {
      // Behind a dialog the whole window is dimmed: the news panel's corner
      // area is much darker than on the plain ready screen.
      EXPECT_LT(pic.luminance(120, 200), 60) << lang << " " << state;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, ScreenContentTest,
                         ::testing::Values("idle", "checking", "patching", "error", "details", "repair", "missing",
                                           "offline", "settings"));

INSTANTIATE_TEST_SUITE_P(States, ScreenshotTest,
                         ::testing::Values("idle", "checking", "patching", "error", "details", "repair", "missing",
                                           "offline", "settings", "Patching"));

TEST(Screenshot, APatchingStateWithACapitalPShowsTheReadyScreen) {
  fs::create_directories(shots_dir);
  zu::test::TempDir home;
  const auto shoot = [&](const std::string& state, const std::string& file) {
    const fs::path path = shots_dir / file;
    EXPECT_EQ(run_launcher(path.string(), state, home.path()).status, 0);
    return load(path);
  };
  const Picture ready = shoot("idle", "compare_idle.png");
  const Picture capital = shoot("Patching", "compare_Patching.png");
  const Picture patching = shoot("patching", "compare_patching.png");
  ASSERT_TRUE(ready.px && capital.px && patching.px);
  // The medallion's centre: the ready tick in green, the working arc in blue.
  const int mx = 1280 - 48 - 486 + 22 + 36;
  const int my = 720 - 43 - 268 + 18 + 35;
  EXPECT_NEAR(capital.mean(mx + 3, my + 3, 1, 2), ready.mean(mx + 3, my + 3, 1, 2), 20);
  // The percentage next to the bar reads 100 % when ready: compare a strip of it.
  double difference_ready = 0, difference_patching = 0;
  for (int x = 1160; x < 1205; ++x) {
    for (int y = 527; y < 543; ++y) {
      difference_ready += std::abs(capital.at(x, y)[1] - ready.at(x, y)[1]);
      difference_patching += std::abs(capital.at(x, y)[1] - patching.at(x, y)[1]);
    }
  }
  EXPECT_LT(difference_ready, difference_patching / 4) << difference_ready << " " << difference_patching;
}

TEST(Screenshot, AnEmptyPathTurnsTheModeOnAndFailsToSaveWithTheMessage) {
  zu::test::TempDir home;
  const LauncherRun run = run_launcher(std::string(), "idle", home.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.stderr_text.starts_with("no se pudo guardar la captura: ")) << run.stderr_text;
  EXPECT_TRUE(run.stderr_text.ends_with("\n"));
}

TEST(Screenshot, AMissingFolderOrUnknownExtensionAlsoEndsNormally) {
  zu::test::TempDir home;
  for (const auto& path : {(home / "no" / "folder" / "shot.png").string(), (home / "shot.webp").string()}) {
    const LauncherRun run = run_launcher(path, "idle", home.path());
    EXPECT_EQ(run.status, 0) << path;
    EXPECT_NE(run.stderr_text.find("no se pudo guardar la captura: "), std::string::npos) << run.stderr_text;
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(Screenshot, OtherFormatsByExtensionAndTheSettingsFileIsLeftAlone) {
  zu::test::TempDir home;
  const fs::path settings = home / "cobalt-reach-zu" / "zupatcher" / "launcher.json";
  fs::create_directories(settings.parent_path());
  const std::string saved =
      "{\n  \"lang\": \"en\",\n  \"particles\": false,\n  \"window_pos\": [\n    120.0,\n    80.0\n  ]\n}";
  zu::test::write_file(settings, saved);
  for (const char* name : {"shot.jpg", "shot.bmp"}) {
    const fs::path path = home / name;
    ASSERT_EQ(run_launcher(path.string(), "idle", home.path()).status, 0);
    int w = 0, h = 0, n = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load(path.string().c_str(), &w, &h, &n, 4), stbi_image_free);
    ASSERT_NE(px, nullptr) << name;
    EXPECT_EQ(w, 1280);
  }
  // The window was placed off screen, yet nothing was saved.
  EXPECT_EQ(zu::test::read_file(settings), saved);
}

}  // namespace
