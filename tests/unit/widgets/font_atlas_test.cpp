// The font atlas at a content scale: glyphs rasterised at the physical size,
// measured in logical pixels.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <string_view>

#include "widgets/fonts.h"

namespace zu::ui {
namespace {

struct BuiltAtlas {
  ImFontAtlas atlas;
  FontSet fonts;
  explicit BuiltAtlas(float scale) {
    auto built = build_font_atlas(atlas, scale);
    EXPECT_TRUE(static_cast<bool>(built));
    if (built) fonts = std::move(built).value();
  }
};

float text_width(ImFont* font, std::string_view text) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0F, text.data(), text.data() + text.size()).x;
}

// The height of a glyph's raster in texels.
float raster_height(const BuiltAtlas& built, ImFont* font, ImWchar c) {
  const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
  return glyph == nullptr ? 0 : (glyph->V1 - glyph->V0) * static_cast<float>(built.atlas.TexHeight);
}

TEST(FontAtlas, AtEveryScaleTextMeasuresTheSameButItsRasterGrowsWithTheScale) {
  const BuiltAtlas one(1.0F);
  const struct {
    FontFamily family;
    float em;
  } fonts[] = {{FontFamily::cinzel, 30}, {FontFamily::proportional, 13}, {FontFamily::monospace, 12}};
  for (const float scale : {1.25F, 1.5F, 2.0F}) {
    const BuiltAtlas scaled(scale);
    for (const auto& f : fonts) {
      ImFont* base = one.fonts.get(f.family, f.em);
      ImFont* big = scaled.fonts.get(f.family, f.em);
      ASSERT_NE(big, nullptr);
      EXPECT_NEAR(big->FontSize, base->FontSize, 1e-3) << scale;
      EXPECT_NEAR(big->Ascent, base->Ascent, 1.0F) << scale;
      // Advances come from the larger raster's hinting-free metrics: the
      // same to within a pixel over a line.
      EXPECT_NEAR(text_width(big, "JUGAR Actualizar 1.234"), text_width(base, "JUGAR Actualizar 1.234"), 1.0F) << scale;
      // The letter's bitmap is `scale` times as tall (to within the rounding
      // of its box to whole pixels), its box on screen the same size.
      EXPECT_NEAR(raster_height(scaled, big, 'H'), raster_height(one, base, 'H') * scale, 2.0F) << scale;
      const ImFontGlyph* g1 = base->FindGlyphNoFallback('H');
      const ImFontGlyph* g2 = big->FindGlyphNoFallback('H');
      EXPECT_NEAR(g2->Y1 - g2->Y0, g1->Y1 - g1->Y0, 1.0F) << scale;
    }
  }
}

}  // namespace
}  // namespace zu::ui
