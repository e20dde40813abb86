// The launcher's real screens at the smallest window, 860 × 600, captured by
// the screenshot mode in this process: every sample screen in both languages,
// and screens full of hostile content. The pictures stay in the build folder
// (ui_shots/min_*.png) to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "app/screens/launcher_view.h"
#include "app/window_layout.h"
#include "in_display.h"
#include "png_picture.h"
#include "support/temp_dir.h"
#include "unit/app_state/fakes.h"
#include "window/window_shell.h"

namespace {

namespace fs = std::filesystem;
using zu::app::Language;
using zu::test::Picture;
using zu::ui::Vec2;

const fs::path minimum_shots_dir = fs::path(ZU_BUILD_DIR) / "ui_shots";
constexpr Vec2 smallest{860, 600};

struct ShotSetup {
  std::string state;  // the screenshot mode's screen
  Language lang = Language::es;
  bool particles = true;
  std::function<void(zu::app::AppState&)> change;  // applied after the screen
};

// Runs the launcher with recording services in a window of `size` until the
// screenshot mode has saved `file` under ui_shots/, and loads it.
Picture shoot(const std::string& file, const ShotSetup& setup, Vec2 size = smallest) {
  fs::create_directories(minimum_shots_dir);
  const fs::path path = minimum_shots_dir / file;
  fs::remove(path);
  zu::test::TempDir home;

  zu::ui::WindowOptions options;
  options.title = "minimum size";
  options.app_name = options.title;
  options.window_size = {static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y)};
  options.minimum_size = zu::app::min_window_size;
  options.shot = zu::dev_shot::ShotRequest{path, setup.state};
  zu::app::Launch launch;
  launch.config = zu::app::shipped_launcher_config(home.path(), home.path(), home / "tmp");
  launch.settings.lang = setup.lang;
  launch.settings.particles = setup.particles;
  launch.shot = options.shot;

  const zu::Status status =
      zu::ui::run_window(options, [&](zu::ui::FrameContext& ctx) -> zu::Result<std::unique_ptr<zu::ui::WindowApp>> {
        zu::ui::LauncherServices services{std::make_unique<zu::app::test::FakeTasks>(),
                                          std::make_shared<zu::app::StatusSlot>(zu::app::StatusCode::online),
                                          [](const zu::app::LauncherConfig&) { return zu::ok(); }};
        auto app = zu::ui::make_launcher_app(launch, ctx, std::move(services));
        if (setup.change) setup.change(app->state());
        return std::unique_ptr<zu::ui::WindowApp>(std::move(app));
      });
  EXPECT_TRUE(status.ok()) << status.error().render();
  Picture pic = zu::test::load_picture(path);
  EXPECT_NE(pic.px, nullptr) << path;
  return pic;
}

void expect_window_shape(const Picture& pic, const std::string& what) {
  ASSERT_EQ(pic.w, 860) << what;
  ASSERT_EQ(pic.h, 600) << what;
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 5}, {859, 0}, {0, 599}, {854, 594}, {859, 599}}) {
    EXPECT_EQ(pic.at(x, y)[3], 0) << what << " " << x << "," << y;
  }
  EXPECT_EQ(pic.at(430, 300)[3], 255) << what;
}

// The largest difference of any colour channel between two pictures over a rect.
int largest_difference(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
  int most = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
    }
  }
  return most;
}

TEST(MinimumSize, EveryScreenInBothLanguages) {
  if (!zu::test::in_display()) return;
  const char* states[] = {"idle",   "checking", "patching", "error",   "details",
                          "repair", "missing",  "offline",  "settings"};
  for (const Language lang : {Language::es, Language::en}) {
    const std::string prefix = lang == Language::es ? "min_es_" : "min_en_";
    for (const char* state : states) {
      const Picture pic = shoot(prefix + state + ".png", {state, lang, true, {}});
      if (pic.px) expect_window_shape(pic, prefix + state);
    }
    // Two more: the cancel that is on its way, and the longest failure title.
    const Picture cancelling =
        shoot(prefix + "cancelling.png",
              {"patching", lang, true, [](zu::app::AppState& s) { s.cancel_requested->store(true); }});
    if (cancelling.px) expect_window_shape(cancelling, prefix + "cancelling");
    const Picture launcher =
        shoot(prefix + "launcher_failed.png", {"error", lang, true, [](zu::app::AppState& s) {
                                                 s.failure_title = "No se pudo actualizar el launcher";
                                                 s.failure_detail = "ruta del ejecutable desconocida";
                                               }});
    if (launcher.px) expect_window_shape(launcher, prefix + "launcher_failed");
  }
}

// Status panel of the 860 × 600 window: the header row is y 314…384, the
// progress row starts at 416; the text column starts at x 526.
constexpr int header_bottom = 384;
constexpr int progress_top = 416;
constexpr int panel_top = 296;
constexpr int header_top = 314;
constexpr int text_left = 526;
constexpr int content_right = 804;

TEST(MinimumSize, AFailureOfAnyLengthStaysInTheStatusHeader) {
  if (!zu::test::in_display()) return;
  // Without motes the two pictures differ only where their texts are.
  const auto failure = [](std::string title, std::string detail) {
    return [title, detail](zu::app::AppState& s) {
      s.failure_title = title;
      s.failure_detail = detail;
    };
  };
  const Picture plain = shoot("min_failure_plain.png", {"error", Language::es, false, failure("Error", "corto")});
  std::string long_detail;
  while (long_detail.size() < 10 * 1024) long_detail += "no se pudo escribir data\\sprite\\archivo.spr ";
  const Picture hostile =
      shoot("min_failure_hostile.png",
            {"error", Language::es, false,
             failure("No se pudo actualizar el launcher " + std::string(300, 'X'), "Error al leer " + long_detail)});
  ASSERT_TRUE(plain.px && hostile.px);
  // Above and below the header row, over the text column, nothing changes.
  EXPECT_LE(largest_difference(plain, hostile, text_left, header_bottom + 1, content_right, progress_top), 8);
  EXPECT_LE(largest_difference(plain, hostile, text_left, panel_top + 4, content_right, header_top - 1), 8);
  // Inside it the text is there.
  EXPECT_GT(largest_difference(plain, hostile, text_left, header_top, content_right, header_bottom), 60);
}

TEST(MinimumSize, HostileNewsAndAHugeLog) {
  if (!zu::test::in_display()) return;
  const auto hostile_news = [](zu::app::AppState& s) {
    s.news = {{std::string(600, 'W'), "https://cobalt.example/a"},
              {"Una noticia\ncon saltos de línea\ty tabuladores que no cabe en el panel", std::nullopt},
              {"", "javascript:alert(1)"},
              {std::string(10 * 1024, 'x'), "notaurl"},
              {"quinta", std::nullopt}};
  };
  const Picture news = shoot("min_news_hostile.png", {"idle", Language::es, false, hostile_news});
  if (news.px) expect_window_shape(news, "news");

  const auto huge_log = [](zu::app::AppState& s) {
    for (int i = 0; i < 100'000; ++i) s.log_lines.push_back({"Línea " + std::to_string(i) + " del registro"});
    s.log_lines.push_back({"Error: " + std::string(10 * 1024, 'e'), true});
    s.log_lines.push_back({"Última línea del registro"});
  };
  const Picture log = shoot("min_log_huge.png", {"details", Language::es, false, huge_log});
  if (log.px) expect_window_shape(log, "log");
}

}  // namespace
