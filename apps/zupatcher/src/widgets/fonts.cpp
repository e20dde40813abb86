#include "widgets/fonts.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "assets/embedded_assets.h"

namespace zu::ui {
namespace {

// Latin-1, Latin Extended-A, and the punctuation the texts use (dashes,
// ellipsis, single angle quotes, bullets). The atlas reads this array while it
// builds, so it lives as long as the program.
constexpr ImWchar glyph_ranges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0};

struct FontFile {
  std::span<const unsigned char> data;
  FontMetrics metrics;
};

Result<FontFile> load_font(std::span<const unsigned char> data, const char* name) {
  auto metrics = read_font_metrics(data);
  if (!metrics) return Error(std::string("cannot read the metrics of the embedded font ") + name);
  return FontFile{data, *metrics};
}

ImFont* add_font(ImFontAtlas& atlas, const FontFile& file, float em, float scale, bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are the program's own
  config.MergeMode = merge;
  config.OversampleH = 2;
  config.OversampleV = 1;
  const float size = toolkit_font_size(em, file.metrics) * scale;
  // The toolkit never writes through this pointer when it does not own the data.
  void* bytes = const_cast<unsigned char*>(file.data.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  return atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(file.data.size()), size, &config, glyph_ranges);
}

std::uint32_t read_u32(std::span<const unsigned char> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24U) | (std::uint32_t{b[at + 1]} << 16U) | (std::uint32_t{b[at + 2]} << 8U) |
         std::uint32_t{b[at + 3]};
}

// The font reader trusts the file's table directory; check that the
// directory and every table it lists lie inside the bytes first.
bool plausible_font_file(std::span<const unsigned char> ttf) {
  if (ttf.size() < 12) return false;
  const std::size_t tables = (std::size_t{ttf[4]} << 8U) | ttf[5];
  if (tables == 0 || 12 + 16 * tables > ttf.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * i;
    const std::uint64_t offset = read_u32(ttf, entry + 8);
    const std::uint64_t length = read_u32(ttf, entry + 12);
    if (offset + length > ttf.size()) return false;
  }
  return true;
}

}  // namespace

std::optional<FontMetrics> read_font_metrics(std::span<const unsigned char> ttf) {
  stbtt_fontinfo info;
  if (!plausible_font_file(ttf) || stbtt_InitFont(&info, ttf.data(), 0) == 0) return std::nullopt;
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float per_unit = stbtt_ScaleForMappingEmToPixels(&info, 1.0F);
  if (!(per_unit > 0) || ascent - descent <= 0) return std::nullopt;
  return FontMetrics{static_cast<int>(std::lround(1.0F / per_unit)), ascent, descent};
}

float toolkit_font_size(float em, const FontMetrics& m) {
  return em * static_cast<float>(m.ascent - m.descent) / static_cast<float>(m.units_per_em);
}

ImFont* FontSet::get(FontFamily family, float em) const {
  ImFont* best = nullptr;
  float best_distance = std::numeric_limits<float>::max();
  for (const auto& e : fonts_) {
    if (e.family != family) continue;
    const float distance = std::abs(e.em - em);
    if (distance < best_distance) {
      best_distance = distance;
      best = e.font;
    }
  }
  return best;
}

void measure_in_logical_pixels(ImFont& font, float scale) {
  if (scale == 1.0F) return;  // exactly as built
  const float f = 1.0F / scale;
  font.FontSize *= f;
  font.Ascent *= f;
  font.Descent *= f;
  font.FallbackAdvanceX *= f;
  for (float& advance : font.IndexAdvanceX) advance *= f;
  for (ImFontGlyph& g : font.Glyphs) {
    g.AdvanceX *= f;
    g.X0 *= f;
    g.Y0 *= f;
    g.X1 *= f;
    g.Y1 *= f;
  }
}

Result<FontSet> build_font_atlas(ImFontAtlas& atlas, float scale) {
  ZU_TRY_ASSIGN(const FontFile cinzel, load_font(assets::cinzel_ttf(), "Cinzel"));
  ZU_TRY_ASSIGN(const FontFile sans, load_font(assets::dejavu_sans_ttf(), "DejaVu Sans"));
  ZU_TRY_ASSIGN(const FontFile mono, load_font(assets::dejavu_sans_mono_ttf(), "DejaVu Sans Mono"));

  atlas.Clear();
  FontSet set;
  for (const auto& request : baked_fonts) {
    ImFont* font = nullptr;
    switch (request.family) {
      case FontFamily::cinzel:
        font = add_font(atlas, cinzel, request.em, scale, false);
        // Characters Cinzel lacks come from the proportional font at the same em size.
        if (font != nullptr) add_font(atlas, sans, request.em, scale, true);
        break;
      case FontFamily::proportional: font = add_font(atlas, sans, request.em, scale, false); break;
      case FontFamily::monospace: font = add_font(atlas, mono, request.em, scale, false); break;
    }
    if (font == nullptr) return Error("cannot add an embedded font to the atlas");
    set.add(request.family, request.em, font);
  }
  if (!atlas.Build()) return Error("cannot build the font atlas");
  for (ImFont* font : atlas.Fonts) measure_in_logical_pixels(*font, scale);
  return set;
}

}  // namespace zu::ui
