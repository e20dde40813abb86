#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <vector>

#include "bmp.h"
#include "fit.h"
#include "ico.h"

namespace {

std::uint32_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16_at(b, at) | (u16_at(b, at + 2) << 16);
}

// A square image whose pixels differ by position, with a transparent corner.
windows_art::Rgba pattern(int n) {
  windows_art::Rgba image{n, std::vector<std::uint8_t>(static_cast<std::size_t>(n) * n * 4)};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      std::uint8_t* p = &image.px[(static_cast<std::size_t>(y) * n + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 200;
      p[3] = x == 0 && y == 0 ? 0 : 255;
    }
  }
  return image;
}

TEST(WindowsArt, IconDirectoryDescribesEveryImageWhereItIs) {
  const auto ico = windows_art::encode_ico({pattern(16), pattern(20), pattern(256)});
  ASSERT_EQ(u16_at(ico, 0), 0U);
  ASSERT_EQ(u16_at(ico, 2), 1U);
  ASSERT_EQ(u16_at(ico, 4), 3U);
  std::size_t end = 6 + 3 * 16;
  const int sizes[] = {16, 20, 256};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t entry = 6 + i * 16;
    EXPECT_EQ(ico[entry], sizes[i] % 256) << i;
    EXPECT_EQ(ico[entry + 1], sizes[i] % 256) << i;
    EXPECT_EQ(u16_at(ico, entry + 6), 32U) << i;
    const std::uint32_t bytes = u32_at(ico, entry + 8), offset = u32_at(ico, entry + 12);
    EXPECT_EQ(offset, end) << "images follow each other without gaps";
    end = offset + bytes;
  }
  EXPECT_EQ(end, ico.size());
  // The 256 px image is a PNG, which decodes to the same pixels.
  const std::uint32_t png_at = u32_at(ico, 6 + 2 * 16 + 12), png_size = u32_at(ico, 6 + 2 * 16 + 8);
  int w = 0, h = 0, channels = 0;
  stbi_uc* decoded = stbi_load_from_memory(ico.data() + png_at, static_cast<int>(png_size), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + 256 * 256 * 4), pattern(256).px);
  stbi_image_free(decoded);
}

TEST(WindowsArt, SmallIconImagesAreBottomUpDibsWithTheirTransparencyMask) {
  const int n = 20;
  const auto ico = windows_art::encode_ico({pattern(n)});
  const std::size_t dib = u32_at(ico, 6 + 12);
  EXPECT_EQ(u32_at(ico, dib + 4), static_cast<std::uint32_t>(n));
  EXPECT_EQ(u32_at(ico, dib + 8), static_cast<std::uint32_t>(2 * n)) << "the height counts colour and mask";
  const std::size_t colour = dib + 40;
  // The first stored row is the image's bottom row: (x, n - 1) in BGRA.
  EXPECT_EQ(ico[colour + 4 * 5 + 0], 200);
  EXPECT_EQ(ico[colour + 4 * 5 + 1], n - 1);
  EXPECT_EQ(ico[colour + 4 * 5 + 2], 5);
  // Mask rows are 32-bit aligned: 4 bytes for 20 px. The top row is stored
  // last; its first pixel is the transparent one.
  const std::size_t mask = colour + static_cast<std::size_t>(n) * n * 4;
  EXPECT_EQ(ico.size(), mask + 4U * n);
  EXPECT_EQ(ico[mask + 4 * (n - 1)], 0x80);
  EXPECT_EQ(ico[mask], 0x00);
}

TEST(WindowsArt, IconRefusesWhatIsNoIconImage) {
  EXPECT_THROW(windows_art::encode_ico({}), std::invalid_argument);
  EXPECT_THROW(windows_art::encode_ico({pattern(257)}), std::invalid_argument);
  EXPECT_THROW(windows_art::encode_ico({{16, std::vector<std::uint8_t>(10)}}), std::invalid_argument);
}

TEST(WindowsArt, BmpDecodesToTheSamePixelsWithPaddedRows) {
  // 3 px wide: 9 bytes of colour a row, padded to 12.
  for (const int width : {3, 4}) {
    const int height = 2;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height * 3; ++i) rgb.push_back(static_cast<std::uint8_t>(i * 7));
    const auto bmp = windows_art::encode_bmp(width, height, rgb);
    EXPECT_EQ(bmp.size(), 54U + static_cast<std::size_t>(((width * 3 + 3) / 4) * 4 * height)) << width;
    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bmp.data(), static_cast<int>(bmp.size()), &w, &h, &channels, 3);
    ASSERT_NE(decoded, nullptr) << width;
    EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + rgb.size()), rgb) << width;
    stbi_image_free(decoded);
  }
}

TEST(WindowsArt, CoverCropKeepsTheShapeAroundTheFocusWithinTheImage) {
  struct Case {
    int src_w, src_h, dst_w, dst_h;
    double fx, fy, zoom;
    windows_art::Rect expected;
  };
  const Case cases[] = {
      {1672, 941, 164, 314, 0.5, 0.5, 1.0, {591, 0, 491, 941}},   // tall from wide: full height, centred
      {1672, 941, 164, 314, 0.0, 0.5, 1.0, {0, 0, 491, 941}},     // focus at the edge: clamped
      {1672, 941, 164, 314, 1.0, 0.5, 1.0, {1181, 0, 491, 941}},  // and at the other edge
      {1672, 941, 150, 57, 0.5, 0.5, 1.0, {0, 153, 1672, 635}},   // wide from wide: full width
      {1672, 941, 150, 57, 0.5, 0.0, 2.0, {418, 0, 836, 318}},    // zoomed in at the top
      {100, 100, 100, 100, 0.3, 0.7, 0.5, {0, 0, 100, 100}},      // zoom under 1 is 1
  };
  for (const Case& c : cases) {
    const auto r = windows_art::cover_crop(c.src_w, c.src_h, c.dst_w, c.dst_h, c.fx, c.fy, c.zoom);
    EXPECT_EQ(r.x, c.expected.x) << c.dst_w << "x" << c.dst_h << " focus " << c.fx;
    EXPECT_EQ(r.y, c.expected.y) << c.dst_w << "x" << c.dst_h << " focus " << c.fx;
    EXPECT_EQ(r.w, c.expected.w) << c.dst_w << "x" << c.dst_h << " focus " << c.fx;
    EXPECT_EQ(r.h, c.expected.h) << c.dst_w << "x" << c.dst_h << " focus " << c.fx;
  }
}

}  // namespace
