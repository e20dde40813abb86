// Cutting and wrapping text with the launcher's own fonts.
#include "widgets/text_fit.h"

#include <gtest/gtest.h>

#include "headless_window.h"
#include "widgets/painter.h"

namespace zu::ui::test {
namespace {

class TextFitTest : public ::testing::Test {
 protected:
  float width(std::string_view text) const { return Painter::text_size(font, text).x; }

  HeadlessWindow window;
  ImFont* font = window.fonts().get(FontFamily::proportional, 13);
};

TEST_F(TextFitTest, EllipsizeKeepsWhatFitsAndCutsWholeCharacters) {
  struct Case {
    std::string text;
    float width;
    std::string expected;
  };
  const float abc = width("abc");
  const Case cases[] = {
      {"abc", abc, "abc"},
      {"", 0, ""},
      {"abcdef", width("abc…") + 0.1F, "abc…"},
      {"abc   def", width("abc   …") + 0.1F, "abc…"},  // blanks before the cut go
      {"ñññññ", width("ññ…") + 0.1F, "ññ…"},           // never half a character
      {"a\nb\tc", width("a b c"), "a b c"},            // one line: control characters read as blanks
      {"abcdef", 1, "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(ellipsize(font, c.text, c.width), c.expected) << c.text;
  EXPECT_LE(width(ellipsize(font, std::string(10000, 'w'), 200)), 200);
}

TEST_F(TextFitTest, WrapLinesBreaksBetweenWordsInsideLongWordsAndAtLineFeeds) {
  struct Case {
    std::string text;
    float width;
    std::size_t max_lines;
    std::vector<std::string> expected;
  };
  const float two_words = width("uno dos") + 0.5F;
  const Case cases[] = {
      {"uno dos tres cuatro", two_words, 10, {"uno dos", "tres", "cuatro"}},
      {"uno\ndos", 1000, 10, {"uno", "dos"}},
      {"uno\n\ndos\n", 1000, 10, {"uno", "", "dos"}},
      {"uno\ndos", 1000, 1, {"uno dos"}},
      {"", 100, 3, {}},
      {"abc", 100, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_lines(font, c.text, c.width, c.max_lines), c.expected) << c.text;

  // Text left over after the last line allowed: that line takes as much as
  // fits of the rest and ends with an ellipsis.
  const auto two = wrap_lines(font, "uno dos tres cuatro", two_words, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], "uno dos");
  EXPECT_TRUE(two[1].starts_with("tres c")) << two[1];
  EXPECT_TRUE(two[1].ends_with("…")) << two[1];
  EXPECT_LE(width(two[1]), two_words);

  // A word wider than a line is cut inside; every line fits.
  const auto lines = wrap_lines(font, std::string(300, 'm') + " fin", 60, 100);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "fin");
  for (const auto& line : lines) EXPECT_LE(width(line), 60) << line;
  // Any length costs only the lines kept.
  const auto cut = wrap_lines(font, std::string(10 * 1024 * 1024, 'x'), 100, 2);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_TRUE(cut[1].ends_with("…"));
}

TEST_F(TextFitTest, FitLineTakesTheLargestSizeThatFits) {
  const FontSet& fonts = window.fonts();
  const float at13 = Painter::text_size(fonts.get(FontFamily::proportional, 13), "Reintentar").x;
  const FittedLine large = fit_line(fonts, FontFamily::proportional, {15, 13, 12}, "Reintentar", 1000);
  EXPECT_EQ(large.font, fonts.get(FontFamily::proportional, 15));
  const FittedLine middle = fit_line(fonts, FontFamily::proportional, {15, 13, 12}, "Reintentar", at13);
  EXPECT_EQ(middle.font, fonts.get(FontFamily::proportional, 13));
  EXPECT_EQ(middle.text, "Reintentar");
  const FittedLine cut = fit_line(fonts, FontFamily::proportional, {15, 13, 12}, "Reintentar", 30);
  EXPECT_EQ(cut.font, fonts.get(FontFamily::proportional, 12));
  EXPECT_TRUE(cut.text.ends_with("…"));
  EXPECT_LE(cut.size.x, 30);
}

}  // namespace
}  // namespace zu::ui::test
