// Decoding the embedded pictures.
#pragma once

#include <span>

#include "window/window_options.h"
#include "zu/error.h"

namespace zu::ui {

// JPEG or PNG to 8-bit RGBA; the error names the decoder's reason.
Result<Picture> decode_picture(std::span<const unsigned char> bytes);

// The background picture ready for its texture: decoded and premultiplied.
// A picture that cannot be decoded fails with "decodificar fondo embebido".
Result<Picture> load_background_picture(std::span<const unsigned char> bytes);

// Every pixel through straight_to_premultiplied (the background texture is
// drawn with premultiplied blending).
void premultiply(Picture& picture);

}  // namespace zu::ui
