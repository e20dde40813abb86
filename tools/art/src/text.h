// Glyph outlines of a TrueType font as paths, for the title logo.
#pragma once

#include <string>
#include <vector>

#include "path.h"

namespace art {

class Font {
 public:
  explicit Font(std::vector<unsigned char> data);
  [[nodiscard]] bool ok() const { return ok_; }

  // The outline of `text` set at `size` pixels to the em, with its baseline
  // starting at `origin`; `tracking` adds space between letters (pixels).
  [[nodiscard]] Path outline(const std::string& text, float size, P origin, float tracking = 0) const;
  [[nodiscard]] float advance(const std::string& text, float size, float tracking = 0) const;
  // Cap height in pixels at `size`.
  [[nodiscard]] float cap_height(float size) const;

 private:
  std::vector<unsigned char> data_;
  std::vector<unsigned char> info_;  // stbtt_fontinfo storage
  bool ok_ = false;
};

}  // namespace art
