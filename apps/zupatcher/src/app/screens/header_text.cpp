/*
 * Fits the status header's title and detail into a fixed box by trying font sizes from largest to
 * smallest. Each try wraps the title first, gives the detail the height left below it, and accepts
 * the first pair where neither overflows. When no pair fits, the smallest sizes are used and both
 * texts are cut to their line limits. block() measures the chosen lines so the caller can place
 * the header.
 */
#include "app/screens/header_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "widgets/text_fit.h"

namespace zu::ui {
namespace {

float widest(ImFont* font, const std::vector<std::string>& lines) {
  float w = 0;
  for (const auto& line : lines) {
    w = std::max(w, font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0F, line.data(), line.data() + line.size()).x);
  }
  return w;
}

HeaderText block(ImFont* title_font, std::vector<std::string> title, ImFont* detail_font,
                 std::vector<std::string> detail) {
  HeaderText text{title_font, std::move(title), detail_font, std::move(detail), 0, 0};
  // Width is the widest line of either part; height is the title lines, the gap and the detail
  // lines.
  text.width = std::max(widest(title_font, text.title), widest(detail_font, text.detail));
  text.height =
      lines_height(title_font, text.title.size()) + header_text_gap + lines_height(detail_font, text.detail.size());
  return text;
}

// How many lines of `font` fit in `height`.
std::size_t lines_in(ImFont* font, float height) {
  // The 0.001 absorbs float error, so 39 px at 13 px gives 3 lines, not 2. No height, or a
  // negative one, gives no lines.
  return height <= 0 ? 0 : static_cast<std::size_t>(std::floor(height / font->FontSize + 0.001F));
}

}  // namespace

HeaderText fit_header_text(const FontSet& fonts, std::string_view title, std::string_view detail, float width,
                           float height) {
  constexpr float title_sizes[] = {17, 14};
  constexpr float detail_sizes[] = {13, 12};
  for (const float title_em : title_sizes) {
    ImFont* title_font = fonts.get(FontFamily::cinzel, title_em);
    // One line more than allowed tells a title that does not fit.
    auto title_lines = wrap_lines(title_font, title, width, header_title_lines + 1);
    // Asking for one line past the limit tells whether the whole title fit; if not, the next title
    // size is tried.
    if (title_lines.size() > header_title_lines) continue;
    const float left = height - lines_height(title_font, title_lines.size()) - header_text_gap;
    for (const float detail_em : detail_sizes) {
      ImFont* detail_font = fonts.get(FontFamily::proportional, detail_em);
      // The room left under this title's lines decides how many detail lines may show.
      const std::size_t room = lines_in(detail_font, left);
      auto detail_lines = wrap_lines(detail_font, detail, width, room + 1);
      if (detail_lines.size() <= room) return block(title_font, title_lines, detail_font, std::move(detail_lines));
    }
  }
  ImFont* title_font = fonts.get(FontFamily::cinzel, title_sizes[1]);
  ImFont* detail_font = fonts.get(FontFamily::proportional, detail_sizes[1]);
  auto title_lines = wrap_lines(title_font, title, width, header_title_lines);
  const float left = height - lines_height(title_font, title_lines.size()) - header_text_gap;
  // The detail keeps at least one line even when the title has used up the whole height.
  auto detail_lines = wrap_lines(detail_font, detail, width, std::max<std::size_t>(lines_in(detail_font, left), 1));
  return block(title_font, std::move(title_lines), detail_font, std::move(detail_lines));
}

}  // namespace zu::ui
