// Files compiled into the launcher at build time: the art of assets/ and the
// fonts.
#pragma once

#include <span>

namespace zu::assets {

std::span<const unsigned char> background_jpeg();
std::span<const unsigned char> icon_png();
std::span<const unsigned char> cinzel_ttf();
std::span<const unsigned char> dejavu_sans_ttf();
std::span<const unsigned char> dejavu_sans_mono_ttf();

}  // namespace zu::assets
