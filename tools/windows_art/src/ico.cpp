/*
 * Builds a .ico file in memory. Each image is checked and its body encoded first: a PNG through
 * stb_image_write for 256 px, or a DIB with an AND mask for smaller sizes. Then the file gets a
 * 6-byte header, one 16-byte directory entry per image giving its size and byte offset, and the
 * bodies in the same order as their entries.
 */
#include "ico.h"

#include <stb_image_write.h>

#include <stdexcept>

#include "little_endian.h"

namespace windows_art {

namespace {

// stb calls this as it produces output, possibly several times, so each call appends to the vector
// passed as the context.
void append_png_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// BITMAPINFOHEADER, then the colour rows bottom-up in BGRA, then the 1-bit
// AND mask (bit set where transparent), each mask row padded to 32 bits.
// The header's height counts both halves, hence twice the size.
std::vector<std::uint8_t> encode_dib(const Rgba& image) {
  const int n = image.size;
  // Mask row bytes: n = 20 gives (51 / 32) × 4 = 4, and n = 48 gives 8.
  const int mask_row = ((n + 31) / 32) * 4;
  std::vector<std::uint8_t> out;
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(n));
  put_u32(out, static_cast<std::uint32_t>(2 * n));
  put_u16(out, 1);
  put_u16(out, 32);
  put_u32(out, 0);  // BI_RGB
  // Image size counts the BGRA colour bytes plus every mask row.
  put_u32(out, static_cast<std::uint32_t>(n * n * 4 + mask_row * n));
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; ++x) {
      const std::uint8_t* p = &image.px[(static_cast<std::size_t>(y) * n + x) * 4];
      // Pixels are written in BGRA order, with alpha kept.
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < n; ++x) {
      // Only fully transparent pixels go into the mask; partial transparency is left to the alpha
      // channel.
      if (image.px[(static_cast<std::size_t>(y) * n + x) * 4 + 3] == 0) {
        // The first pixel of each group of eight sits in the byte's high bit.
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out;
  // The stride is width × 4 bytes; stb reports failure with 0.
  if (stbi_write_png_to_func(append_png_bytes, &out, width, height, 4, rgba.data(), width * 4) == 0) {
    throw std::runtime_error("PNG encoding failed");
  }
  return out;
}

std::vector<std::uint8_t> encode_ico(const std::vector<Rgba>& images) {
  // The image count is stored in 16 bits, hence the upper bound.
  if (images.empty() || images.size() > 0xffff) throw std::invalid_argument("an icon holds 1 to 65535 images");
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const Rgba& image : images) {
    if (image.size < 1 || image.size > 256 ||
        image.px.size() != static_cast<std::size_t>(image.size) * image.size * 4) {
      throw std::invalid_argument("an icon image is square, 1 to 256 px, RGBA");
    }
    bodies.push_back(image.size == 256 ? encode_png(256, 256, image.px) : encode_dib(image));
  }
  std::vector<std::uint8_t> out;
  put_u16(out, 0);
  put_u16(out, 1);  // an icon, not a cursor
  put_u16(out, static_cast<std::uint16_t>(images.size()));
  // The first body follows the header and directory: three images start at 6 + 48 = 54.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Width and height in one byte each, 0 standing for 256.
    const auto side = static_cast<std::uint8_t>(images[i].size % 256);
    // Both 0 and 0 give colour count and reserved byte; planes 1 and 32 bits per pixel follow.
    out.insert(out.end(), {side, side, 0, 0});
    put_u16(out, 1);
    put_u16(out, 32);
    // Each entry records its body's length and offset, and the offset then advances by that length
    // for the next body.
    put_u32(out, static_cast<std::uint32_t>(bodies[i].size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace windows_art
