// Fitting text into a box: one line cut with an ellipsis, or a paragraph
// wrapped into at most a given number of lines. Work is linear in the part of
// the text that is kept, so a detail of any length costs little per frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/fonts.h"
#include "widgets/geometry.h"

namespace zu::ui {

inline constexpr std::string_view ellipsis = "…";

// `text` whole when it is no wider than `width`; otherwise its longest prefix
// of whole characters (trailing blanks dropped) that leaves room for "…",
// followed by "…". Line feeds count as blanks.
std::string ellipsize(ImFont* font, std::string_view text, float width);

// `text` broken into lines no wider than `width`: at line feeds, between
// words, and inside a word too long for a line. When more than `max_lines`
// lines would be needed, the last kept line is cut with an ellipsis.
std::vector<std::string> wrap_lines(ImFont* font, std::string_view text, float width, std::size_t max_lines);

// Height of `lines` lines of `font` set one under the other.
float lines_height(ImFont* font, std::size_t lines);

// One line of text set in the largest of `sizes` (em sizes of `family`,
// largest first) at which it is no wider than `width`; at the smallest size
// cut with an ellipsis when even that is too wide.
struct FittedLine {
  ImFont* font = nullptr;
  std::string text;
  Vec2 size;
};
FittedLine fit_line(const FontSet& fonts, FontFamily family, std::initializer_list<float> sizes, std::string_view text,
                    float width);

}  // namespace zu::ui
