// The launcher's fonts: the `cinzel` title family (Cinzel, with DejaVu Sans
// behind it for characters Cinzel lacks), the proportional family (DejaVu
// Sans) and the monospace family (DejaVu Sans Mono), all baked into one atlas
// at every size the window uses.
#pragma once

#include <imgui.h>

#include <optional>
#include <span>
#include <vector>

#include "zu/error.h"

namespace zu::ui {

enum class FontFamily { cinzel, proportional, monospace };

// Sizes are em sizes in logical pixels, as the layout gives them.
struct FontRequest {
  FontFamily family;
  float em;
};

inline constexpr FontRequest baked_fonts[] = {
    {FontFamily::proportional, 12.5F},  // first: the toolkit's default font
    {FontFamily::proportional, 12.0F}, {FontFamily::proportional, 13.0F}, {FontFamily::proportional, 13.5F},
    {FontFamily::proportional, 14.0F}, {FontFamily::proportional, 15.0F}, {FontFamily::cinzel, 14.0F},
    {FontFamily::cinzel, 17.0F},       {FontFamily::cinzel, 24.0F},       {FontFamily::cinzel, 30.0F},
    {FontFamily::monospace, 12.0F},
};

// Vertical metrics from a font's own tables (font units).
struct FontMetrics {
  int units_per_em = 0;
  int ascent = 0;
  int descent = 0;  // negative below the baseline
};

std::optional<FontMetrics> read_font_metrics(std::span<const unsigned char> ttf);

// The toolkit sizes a font by its ascent-to-descent height; layouts give em
// sizes. The toolkit size that renders `em` pixels to the em.
float toolkit_font_size(float em, const FontMetrics& metrics);

class FontSet {
 public:
  // The font baked for (family, em), or the nearest size of that family.
  [[nodiscard]] ImFont* get(FontFamily family, float em) const;
  void add(FontFamily family, float em, ImFont* font) { fonts_.push_back({family, em, font}); }

 private:
  struct Entry {
    FontFamily family;
    float em;
    ImFont* font;
  };
  std::vector<Entry> fonts_;
};

// Adds every font of baked_fonts to the atlas and builds it. The glyphs are
// rasterised at `scale` physical pixels per logical pixel (the window's
// content scale) and measured in logical pixels, like every other size the
// layout uses: text keeps its layout at any scale and the GPU draws each
// glyph texel onto one physical pixel instead of enlarging a small bitmap.
Result<FontSet> build_font_atlas(ImFontAtlas& atlas, float scale = 1.0F);

// Divides a built font's measurements (size, ascent, descent, advances, glyph
// boxes) by `scale`, leaving its texture coordinates: a font rasterised at
// `scale` × its size then measures and lays out as one of its size.
void measure_in_logical_pixels(ImFont& font, float scale);

}  // namespace zu::ui
