// The launcher's two pictures.
#pragma once

#include <string>

#include "image.h"

namespace art {

Image make_icon();
// The key art; `title_font` is the TrueType file of the logo's typeface.
Image make_background(const std::string& title_font);

}  // namespace art
