/*
 * Wraps stb_truetype: the constructor keeps the font bytes and an stbtt_fontinfo stored in a byte
 * vector, which the other methods read back. outline walks each character's glyph shape into a
 * Path and moves the pen by advance width, tracking and kerning; advance sums the same steps
 * without building a path.
 */
#include "text.h"

#include <stb_truetype.h>

#include <cstring>

namespace art {
namespace {

const stbtt_fontinfo* info_of(const std::vector<unsigned char>& storage) {
  return reinterpret_cast<const stbtt_fontinfo*>(storage.data());
}

}  // namespace

Font::Font(std::vector<unsigned char> data) : data_(std::move(data)), info_(sizeof(stbtt_fontinfo)) {
  auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
  // ok_ is false for empty data or when stb_truetype rejects the file's first font; the other
  // methods do not check it, so they need ok to be true.
  ok_ = !data_.empty() && stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)) != 0;
}

float Font::advance(const std::string& text, float size, float tracking) const {
  const auto* info = info_of(info_);
  const float scale = stbtt_ScaleForMappingEmToPixels(info, size);
  float x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int adv = 0, lsb = 0;
    // Each byte of text is used as one code point.
    stbtt_GetCodepointHMetrics(info, static_cast<unsigned char>(text[i]), &adv, &lsb);
    // Tracking is added only between letters, so a single letter's width is just its advance.
    x += static_cast<float>(adv) * scale + (i + 1 < text.size() ? tracking : 0.0F);
    if (i + 1 < text.size()) {
      x += static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<unsigned char>(text[i]),
                                                            static_cast<unsigned char>(text[i + 1]))) *
           scale;
    }
  }
  return x;
}

float Font::cap_height(float size) const {
  const auto* info = info_of(info_);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1);
  // The top of the capital H's box above the baseline, scaled to pixels.
  return static_cast<float>(y1) * stbtt_ScaleForMappingEmToPixels(info, size);
}

Path Font::outline(const std::string& text, float size, P origin, float tracking) const {
  const auto* info = info_of(info_);
  const float scale = stbtt_ScaleForMappingEmToPixels(info, size);
  Path path;
  float pen = origin.x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cp = static_cast<unsigned char>(text[i]);
    stbtt_vertex* vertices = nullptr;
    const int n = stbtt_GetCodepointShape(info, cp, &vertices);
    // Font y grows upward while picture y grows down, so y is negated about the baseline.
    const auto at = [&](float x, float y) { return P{pen + x * scale, origin.y - y * scale}; };
    for (int k = 0; k < n; ++k) {
      const stbtt_vertex& v = vertices[k];
      switch (v.type) {
        case STBTT_vmove: path.move_to(at(v.x, v.y)); break;
        case STBTT_vline: path.line_to(at(v.x, v.y)); break;
        case STBTT_vcurve: path.quad_to(at(v.cx, v.cy), at(v.x, v.y)); break;
        case STBTT_vcubic: path.cubic_to(at(v.cx, v.cy), at(v.cx1, v.cy1), at(v.x, v.y)); break;
        default: break;
      }
    }
    stbtt_FreeShape(info, vertices);
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
    pen += static_cast<float>(adv) * scale + tracking;
    if (i + 1 < text.size()) {
      pen +=
          static_cast<float>(stbtt_GetCodepointKernAdvance(info, cp, static_cast<unsigned char>(text[i + 1]))) * scale;
    }
  }
  return path;
}

}  // namespace art
