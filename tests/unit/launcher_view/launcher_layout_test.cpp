// Every screen, at the smallest window and at the usual size, in both
// languages, and with hostile content (long news titles, odd links, a huge
// log, a failure of any length, a wide badge): whatever is drawn stays inside
// its place, nothing overlaps, and input still works afterwards.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/window_layout.h"
#include "dev_shot/sample_screens.h"
#include "launcher_fixture.h"

namespace zu::ui::test {
namespace {

using app::ModalKind;
using app::Phase;
using app::PhaseKind;

// Allows a one-pixel tolerance in both inside and overlap, so rounding to whole pixels does not
// fail a check.
constexpr float slack = 1.0F;  // regions and text sit on whole pixels

// True when r lies within bounds, with every edge allowed to stick out by up to slack.
bool inside(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left - slack && r.top >= bounds.top - slack && r.right <= bounds.right + slack &&
         r.bottom <= bounds.bottom + slack;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right - slack && b.left < a.right - slack && a.top < b.bottom - slack && b.top < a.bottom - slack;
}

// Formats a rectangle as "(left, top)-(right, bottom)" for failure messages.
std::string text(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// First checks every drawn item against the bounds it was drawn in. Then, within each row group,
// checks every pair of items for overlap.
void expect_in_place(const LauncherApp& app, const std::string& what) {
  for (const DrawnItem& item : app.drawn()) {
    EXPECT_TRUE(inside(item.rect, item.bounds))
        << what << ": " << item.name << " " << text(item.rect) << " outside " << text(item.bounds);
  }
  // Things that share a row must keep apart.
  const std::vector<std::vector<std::string>> groups = {
      {"header_text", "badge", "details_link"},
      {"register_button", "second_button", "repair_button", "exit_button", "play_button"},
      {"news_title.0", "news_title.1", "news_title.2", "news_title.3", "news_link"},
      {"popup.spanish", "popup.english", "popup.particles_on", "popup.particles_off", "popup.graphics", "popup.folder"},
      {"dialog.body", "log_area", "dialog.left", "dialog.right"},
  };
  for (const auto& group : groups) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        // Screens draw different subsets of each group, so a pair is checked only when both of its
        // items were drawn.
        if (!was_drawn(app, group[i]) || !was_drawn(app, group[j])) continue;
        const Rect a = drawn_item(app, group[i]).rect;
        const Rect b = drawn_item(app, group[j]).rect;
        EXPECT_FALSE(overlap(a, b)) << what << ": " << group[i] << " " << text(a) << " overlaps " << group[j] << " "
                                    << text(b);
      }
    }
  }
}

// A screen of the screenshot mode, or one of the phases it has no sample of.
void show(app::AppState& s, const std::string& screen) {
  // The screenshot sample is applied first; the branches below then overwrite fields for the
  // screens built here.
  dev_shot::apply_screenshot_screen(s, screen);
  if (screen == "cancelled") s.phase = Phase{PhaseKind::cancelled};
  if (screen == "cancelling") {
    // Cancelling starts from the patching sample with the cancel flag raised, so the second button
    // shows its cancelling label.
    dev_shot::apply_screenshot_screen(s, "patching");
    s.cancel_requested->store(true);
  }
  if (screen == "repairing") {
    dev_shot::apply_screenshot_screen(s, "patching");
    s.phase = Phase::working(true);
  }
  if (screen == "self-updating") {
    s.phase = Phase{PhaseKind::self_updating};
    s.item_label = "v0.2.0";
    // 8 << 20 is 8 MiB in total, of which 3 << 20, or 3 MiB, is done.
    s.total_bytes = 8 << 20;
    s.item_done = 3 << 20;
  }
  if (screen == "launcher-failed") {
    s.phase = Phase{PhaseKind::failed};
    s.failure_title = "No se pudo actualizar el launcher";
    s.failure_detail = "ruta del ejecutable desconocida";
  }
  if (screen == "check-failed") {
    s.phase = Phase{PhaseKind::failed};
    // This title follows the chosen language, so the English runs show English text.
    s.failure_title =
        s.settings.lang == app::Language::es ? "No se pudo verificar el cliente" : "Could not verify the client";
    s.failure_detail = "manifest signature invalid: the manifest was changed after it was signed";
  }
}

// Covers 2 sizes × 2 languages × 15 screens × 3 badges, 180 layouts, reusing one fixture per size
// and language.
TEST(LauncherLayout, EveryScreenFitsAtTheSmallestAndTheUsualSizeInBothLanguages) {
  const char* screens[] = {"idle",       "checking",  "patching",      "error",           "details",
                           "repair",     "missing",   "offline",       "settings",        "cancelled",
                           "cancelling", "repairing", "self-updating", "launcher-failed", "check-failed"};
  const app::StatusCode badges[] = {app::StatusCode::online, app::StatusCode::checking, app::StatusCode::offline};
  for (const Vec2 size : {Vec2{860, 600}, Vec2{1280, 720}}) {
    for (const app::Language lang : {app::Language::es, app::Language::en}) {
      LauncherFixture f(sized(size, lang));
      for (const char* screen : screens) {
        for (const app::StatusCode badge : badges) {
          // show only sets fields, so the modal, the popup and the cancel flag left by the
          // previous screen are reset first.
          f.state().modal = ModalKind::none;
          f.state().settings_open = false;
          f.state().cancel_requested->store(false);
          f.server_status->set({badge, 0});
          show(f.state(), screen);
          // Two frames let the new state and badge reach the drawn layout before it is checked.
          f.frames(2);
          const std::string what = std::to_string(static_cast<int>(size.x)) + "x" +
                                   std::to_string(static_cast<int>(size.y)) + " " +
                                   (lang == app::Language::es ? "es " : "en ") + screen + " badge " +
                                   std::to_string(static_cast<int>(badge));
          expect_in_place(*f.app, what);
          // The controls of the screen are all there.
          for (const char* name : {"header_text", "play_button", "second_button.label", "repair_button.label"})
            EXPECT_TRUE(was_drawn(*f.app, name)) << what << " " << name;
        }
      }
    }
  }
}

// Each row gives the second button's label as it must be shown, whole, after any shrinking.
TEST(LauncherLayout, LabelsTooWideForTheirButtonShrinkAndAreCutOnlyAsALastResort) {
  struct Case {
    Vec2 size;
    app::Language lang;
    const char* screen;
    std::string label;  // the second button's label as shown
  };
  const Case cases[] = {
      {{1280, 720}, app::Language::es, "cancelling", "Cancelando…"},
      {{1280, 720}, app::Language::en, "cancelling", "Cancelling…"},
      {{860, 600}, app::Language::es, "error", "Reintentar"},
      {{860, 600}, app::Language::es, "idle", "Actualizar"},
      {{860, 600}, app::Language::es, "patching", "Cancelar"},
  };
  for (const auto& c : cases) {
    LauncherFixture f(sized(c.size, c.lang));
    show(f.state(), c.screen);
    f.frames(2);
    EXPECT_EQ(drawn_item(*f.app, "second_button.label").text, c.label) << c.screen;
  }
  // At the smallest size no size of "Cancelando…" fits: it is cut, inside its button.
  LauncherFixture f(sized({860, 600}));
  show(f.state(), "cancelling");
  f.frames(2);
  const DrawnItem& label = drawn_item(*f.app, "second_button.label");
  // The cut label must keep the start of the word, end in an ellipsis, and stay inside its button.
  EXPECT_TRUE(label.text.starts_with("Cancela")) << label.text;
  EXPECT_TRUE(label.text.ends_with("…")) << label.text;
  EXPECT_TRUE(inside(label.rect, drawn_item(*f.app, "second_button").rect));
}

TEST(LauncherLayout, TheHeaderShrinksItsTextBeforeCuttingIt) {
  LauncherFixture f(sized({860, 600}));
  show(f.state(), "patching");
  f.frames(2);
  // Both detail lines of a running update stay readable.
  const std::string shown = drawn_item(*f.app, "header_text").text;
  // The Spanish layout writes decimals with commas, as in 12,4 / 38,0 MB.
  EXPECT_NE(shown.find("cobalt.grf · 3 de 7"), std::string::npos) << shown;
  EXPECT_NE(shown.find("12,4 / 38,0 MB"), std::string::npos) << shown;
  // At the usual size the failure of the screenshot screen shows whole (its
  // detail shortened by the failure rule only).
  LauncherFixture wide;
  show(wide.state(), "error");
  wide.frames(2);
  std::string whole = drawn_item(*wide.app, "header_text").text;
  // Line breaks in the header are turned into spaces, so the comparison does not depend on where
  // the text wraps.
  std::replace(whole.begin(), whole.end(), '\n', ' ');
  EXPECT_EQ(whole, "No se pudo actualizar no se pudo descargar el manifiesto (tiempo de espera a…");
}

// Five news entries are given but only four are drawn. The third entry, with a URL that is not a
// web address, and the fourth, with a javascript link, each log one refusal.
TEST(LauncherLayout, HostileNewsStayInThePanelAndOnlyWebLinksReact) {
  for (const Vec2 size : {Vec2{860, 600}, Vec2{1280, 720}}) {
    LauncherFixture f(sized(size));
    f.state().phase = Phase{PhaseKind::ready};
    f.state().news = {
        {std::string(500, 'W'), "https://cobalt.example/a"},
        {"Línea uno\nlínea dos\tcon tabulador y una frase que no cabe en el panel de noticias", std::nullopt},
        {"", "notaurl"},
        {std::string(10 * 1024, 'x') + " fin", "javascript:alert(1)"},
        {"quinta, no se muestra", "https://cobalt.example/e"},
    };
    // A blank news link is also set, to check that it draws within the layout.
    f.state().news_link = "  ";
    f.frames(2);
    expect_in_place(*f.app, "news " + std::to_string(static_cast<int>(size.x)));
    EXPECT_TRUE(was_drawn(*f.app, "news_title.3"));
    EXPECT_FALSE(was_drawn(*f.app, "news_title.4"));
    const std::size_t before = f.state().log_lines.size();
    f.click("news_title.2");
    f.click("news_title.3");
    ASSERT_EQ(f.state().log_lines.size(), before + 2);
    EXPECT_EQ(f.state().log_lines.back().text, "No se pudo abrir el enlace: no es una dirección web");
  }
}

TEST(LauncherLayout, ALongServerNameAndTaglineFitTheNewsPanel) {
  for (const Vec2 size : {Vec2{860, 600}, Vec2{1280, 720}}) {
    LauncherOptions options = configured([](app::LauncherConfig& config) {
      config.server_name = "Cobalt Reach Zenith Universe International";
      config.tagline = "Clásico · Comunidad Cobalt Reach · " + std::string(40, 'W') + " tres líneas como mínimo, " +
                       "y aún más texto que no cabe en dos líneas del panel de noticias";
    });
    options.size = size;
    LauncherFixture f(options);
    f.state().phase = Phase{PhaseKind::ready};
    f.frames(2);
    const std::string what = "long name " + std::to_string(static_cast<int>(size.x));
    expect_in_place(*f.app, what);
    // The tagline must end up on exactly two lines, one newline, however long it is.
    EXPECT_EQ(std::count(drawn_item(*f.app, "tagline").text.begin(), drawn_item(*f.app, "tagline").text.end(), '\n'), 1)
        << what;
    // The name keeps at least its smallest size's worth of text, cut with an ellipsis.
    EXPECT_TRUE(drawn_item(*f.app, "server_name").text.starts_with("Cobalt Reach")) << what;
    // The tagline and the first news title are in no common group, so this pair is checked here.
    EXPECT_FALSE(overlap(drawn_item(*f.app, "tagline").rect, drawn_item(*f.app, "news_title.0").rect)) << what;
  }
}

// Each length runs on a fresh fixture at both sizes, from an empty detail up to 10 KiB.
TEST(LauncherLayout, AFailureOfAnyLengthIsClampedToTheHeader) {
  for (const Vec2 size : {Vec2{860, 600}, Vec2{1280, 720}}) {
    const std::size_t lengths[] = {0, 1, 56, 57, 300, 10 * 1024};
    for (const std::size_t length : lengths) {
      LauncherFixture f(sized(size));
      std::string detail;
      // Fills the detail with letters cycling from 'a', with a space at every seventh position:
      // "abcdef hijklm opq…", so it can wrap at spaces.
      for (std::size_t i = 0; detail.size() < length; ++i) detail += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
      detail.resize(length);
      f.state().fail(std::string(length, 'T'), detail);
      f.frames(2);
      const std::string what = std::to_string(static_cast<int>(size.x)) + " length " + std::to_string(length);
      expect_in_place(*f.app, what);
      // The header stays one block of at most its own height.
      EXPECT_LE(drawn_item(*f.app, "header_text").rect.height(), 70 + slack) << what;
      // And the window still answers: the details open and Escape closes them.
      f.click("details_link");
      EXPECT_EQ(f.state().modal, ModalKind::log_details) << what;
      expect_in_place(*f.app, what + " dialog");
      f.press_key(GLFW_KEY_ESCAPE);
      EXPECT_EQ(f.state().modal, ModalKind::none) << what;
    }
  }
}

TEST(LauncherLayout, LongFileNamesAndPlayerCountsStayInTheirPlaces) {
  LauncherFixture f(sized({860, 600}));
  show(f.state(), "patching");
  f.state().item_label = std::string(10 * 1024, 'g') + ".grf";
  // 4294967295 is the largest unsigned 32-bit value, the widest player count the badge can be
  // given.
  f.server_status->set({app::StatusCode::online_with_players, 4294967295U});
  f.frames(2);
  expect_in_place(*f.app, "long file name");
  f.state().item_label = "data\\sprite\\" + std::string(200, 'n') + " " + std::string(200, 'm');
  f.frames(2);
  expect_in_place(*f.app, "long path");
}

// Finds the log's ImGui child window by the "##log" part of its name in the current context, or
// returns null. It looks only at windows that already exist, so it can be used only after frames
// have run.
ImGuiWindow* log_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##log") != std::string_view::npos) return w;
  }
  return nullptr;
}

TEST(LauncherLayout, AHugeLogScrollsFromItsEndAndKeepsTheDialogResponsive) {
  LauncherFixture f(sized({860, 600}));
  auto& lines = f.state().log_lines;
  // Room for the 100,000 numbered lines plus the two lines added after them.
  lines.reserve(100'002);
  for (int i = 0; i < 100'000; ++i) lines.push_back({"Línea " + std::to_string(i) + " del registro"});
  lines.push_back({"Error: " + std::string(10 * 1024, 'e'), true});
  lines.push_back({"última línea"});
  f.state().phase = Phase{PhaseKind::failed};
  f.state().modal = ModalKind::log_details;
  f.frames(4);
  expect_in_place(*f.app, "huge log");

  ImGuiWindow* log = log_window();
  ASSERT_NE(log, nullptr);
  // Every line counts towards the scroll range, and the view opens at the end.
  const float line = log->CalcFontSize() + 2;
  EXPECT_GT(log->ScrollMax.y, 100'000 * line * 0.95F);
  EXPECT_NEAR(log->Scroll.y, log->ScrollMax.y, 1.0F);
  // The long line at the end scrolls sideways.
  EXPECT_GT(log->ScrollMax.x, 0);
  // The wheel scrolls back; a new line then no longer pulls the view down.
  f.window.wheel(*f.app, drawn_item(*f.app, "log_area").rect.center(), 5);
  const float scrolled = log->Scroll.y;
  EXPECT_LT(scrolled, log->ScrollMax.y - 10);
  lines.emplace_back("otra línea");
  f.frames(2);
  // The window is looked up again and must not follow the new line back to the end, because the
  // view was scrolled away from it.
  EXPECT_NEAR(log_window()->Scroll.y, scrolled, 1.0F);

  f.click("dialog.left");
  ASSERT_EQ(f.window.clipboard.size(), 1u);
  // The 100,003 lines copy with one newline between each pair, so 100,002 newlines.
  EXPECT_EQ(static_cast<std::size_t>(std::count(f.window.clipboard[0].begin(), f.window.clipboard[0].end(), '\n')),
            lines.size() - 1);
  EXPECT_TRUE(f.window.clipboard[0].ends_with("\notra línea"));
  f.press_key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(f.state().modal, ModalKind::none);
}

}  // namespace
}  // namespace zu::ui::test
