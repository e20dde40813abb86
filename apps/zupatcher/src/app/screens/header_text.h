// The status header's title and detail fitted into the text column beside the
// medallion. The column is narrow at the smallest window and a title or a
// detail may be long, so both shrink before anything is cut: the title takes
// at most two lines, the detail the lines left below it, and only when the
// smallest sizes still do not fit is the last line cut with an ellipsis.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "widgets/fonts.h"

namespace zu::ui {

// Space between the title's last line and the detail's first.
inline constexpr float header_text_gap = 3;
inline constexpr std::size_t header_title_lines = 2;

struct HeaderText {
  ImFont* title_font = nullptr;
  std::vector<std::string> title;
  ImFont* detail_font = nullptr;
  std::vector<std::string> detail;
  float width = 0;   // of the widest line
  float height = 0;  // of the whole block
};

// Title in the title family at 17 or 14 px, detail in the proportional family
// at 13 or 12 px: the first of (17, 13), (17, 12), (14, 13), (14, 12) that
// shows both whole within `width` × `height`; otherwise 14 and 12 with the
// title cut to two lines and the detail to the lines left (at least one).
HeaderText fit_header_text(const FontSet& fonts, std::string_view title, std::string_view detail, float width,
                           float height);

}  // namespace zu::ui
