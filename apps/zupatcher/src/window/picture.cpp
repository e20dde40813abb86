/*
 * Decodes embedded image bytes into RGBA pictures with stb_image. load_background_picture also
 * converts the result to premultiplied alpha for the background texture.
 */
#include "window/picture.h"

#include <stb_image.h>

#include <climits>
#include <memory>

#include "widgets/color.h"

namespace zu::ui {

Result<Picture> decode_picture(std::span<const unsigned char> bytes) {
  // The decoder takes the length as an int, so empty input and input longer than INT_MAX are
  // refused before it is called.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return Error("empty picture data");
  int w = 0;
  int h = 0;
  int channels = 0;
  // stbi_image_free releases the decoded pixels on every return path.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return Error(reason != nullptr ? reason : "unknown picture format");
  }
  Picture picture{w, h, {}};
  // The final 4 passed to the decoder asks for four channels whatever the file holds, so the
  // buffer is w × h × 4 bytes.
  picture.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  return picture;
}

void premultiply(Picture& picture) {
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const Rgba c =
        straight_to_premultiplied({picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]});
    picture.rgba[i] = c.r;
    picture.rgba[i + 1] = c.g;
    picture.rgba[i + 2] = c.b;
    picture.rgba[i + 3] = c.a;
  }
}

}  // namespace zu::ui

namespace zu::ui {

Result<Picture> load_background_picture(std::span<const unsigned char> bytes) {
  auto decoded = decode_picture(bytes);
  if (!decoded) return std::move(decoded).error().context("decodificar fondo embebido");
  Picture picture = std::move(decoded).value();
  premultiply(picture);
  return picture;
}

}  // namespace zu::ui
