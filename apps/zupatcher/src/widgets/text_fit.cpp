/*
 * Fits text into a width with a given font: ellipsize cuts a single line and appends the ellipsis,
 * wrap_lines breaks text at word boundaries into at most max_lines lines and ellipsizes the last
 * one when text remains, and fit_line tries font sizes in order before falling back to
 * ellipsizing. All widths come from the font's own measure at its native size.
 */
#include "widgets/text_fit.h"

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "zu/platform/utf8.h"

namespace zu::ui {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

float width_of(ImFont* font, const char* begin, const char* end) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0F, begin, end).x;
}

// One past the UTF-8 character that starts at `s`.
const char* next_char(const char* s, const char* end) {
  // decode_utf8_at supplies the byte length of the character at the start, so stepping never lands
  // inside a multi-byte sequence.
  return s + platform::decode_utf8_at(std::string_view(s, static_cast<std::size_t>(end - s)), 0).length;
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ellipsize(ImFont* font, std::string_view text, float width) {
  // One line: line feeds and other control characters read as blanks.
  std::string line(text);
  // Bytes below 0x20 become spaces; UTF-8 lead and continuation bytes are all 0x80 or above, so
  // multi-byte characters are untouched.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
  const char* begin = line.data();
  const char* end = begin + line.size();
  // Text that already fits comes back with only its control characters replaced.
  if (width_of(font, begin, end) <= width) return line;
  // Room for text once the ellipsis is reserved; if the ellipsis alone fills the width, room ≤ 0,
  // cut stays at begin and the result is just the ellipsis.
  const float room = width - width_of(font, ellipsis.data(), ellipsis.data() + ellipsis.size());
  const char* cut = begin;
  // Stops before the first character that would reach past `room`; never
  // inside a character.
  if (room > 0) font->CalcTextSizeA(font->FontSize, room, 0.0F, begin, end, &cut);
  // Blanks before the cut are dropped so the ellipsis follows the last word directly.
  std::string out(trim_end({begin, static_cast<std::size_t>(cut - begin)}));
  out += ellipsis;
  return out;
}

std::vector<std::string> wrap_lines(ImFont* font, std::string_view text, float width, std::size_t max_lines) {
  std::vector<std::string> lines;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end && lines.size() < max_lines) {
    const char* line_start = s;
    const char* paragraph_end = std::find(s, end, '\n');
    // Word wrap within the current paragraph only, so a line feed always ends a line.
    const char* eol = font->CalcWordWrapPositionA(1.0F, s, paragraph_end, std::max(width, 1.0F));
    // When the first word alone is wider than the width, one character is taken; at an empty
    // paragraph eol stays at s and the line is empty.
    if (eol <= s) eol = s < paragraph_end ? next_char(s, paragraph_end) : s;  // always make progress
    std::string_view line = trim_end({s, static_cast<std::size_t>(eol - s)});
    // The next line starts after the blanks at the break, or after the line feed.
    s = eol;
    while (s < paragraph_end && (*s == ' ' || *s == '\t')) ++s;
    // Consuming the line feed after a paragraph's last line makes an empty paragraph come out as
    // an empty line.
    if (s == paragraph_end && s < end) ++s;
    // Only non-blank text counts as more, so trailing spaces or line feeds never trigger an
    // ellipsis.
    const bool more = std::any_of(s, end, [](char c) { return !blank(c); });
    if (lines.size() + 1 == max_lines && more) {
      // The last allowed line takes all remaining text from its start, flattened to one line by
      // ellipsize, so the ellipsis marks the cut-off.
      lines.push_back(ellipsize(font, {line_start, static_cast<std::size_t>(end - line_start)}, width));
      break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

// Each line is taken to advance by exactly the font size.
float lines_height(ImFont* font, std::size_t lines) { return font->FontSize * static_cast<float>(lines); }

FittedLine fit_line(const FontSet& fonts, FontFamily family, std::initializer_list<float> sizes, std::string_view text,
                    float width) {
  FittedLine line;
  for (const float em : sizes) {
    line.font = fonts.get(family, em);
    // line.font is overwritten on each pass, so after the loop it holds the result for the last
    // size listed, which the fallback uses.
    if (line.font == nullptr) continue;
    const ImVec2 size =
        line.font->CalcTextSizeA(line.font->FontSize, FLT_MAX, 0.0F, text.data(), text.data() + text.size());
    if (size.x <= width) {
      line.text = std::string(text);
      line.size = {size.x, size.y};
      return line;
    }
  }
  // With no font for the last size, the line returns with empty text and zero size.
  if (line.font == nullptr) return line;
  // No size fits: the last size in the list is ellipsized to the width and remeasured.
  line.text = ellipsize(line.font, text, width);
  const ImVec2 size = line.font->CalcTextSizeA(line.font->FontSize, FLT_MAX, 0.0F, line.text.data(),
                                               line.text.data() + line.text.size());
  line.size = {size.x, size.y};
  return line;
}

}  // namespace zu::ui
