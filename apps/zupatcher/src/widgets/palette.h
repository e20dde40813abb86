// The launcher's named colours, free of the toolkit so that the drawing
// rules can use them too.
#pragma once

#include "widgets/color.h"

namespace zu::ui::theme {

inline constexpr Rgba hyperlink{200, 175, 110, 255};
inline constexpr Rgba warning_text{255, 143, 0, 255};
inline constexpr Rgba error_text{255, 0, 0, 255};
inline constexpr Rgba code_background{64, 64, 64, 255};
inline constexpr Rgba faint_background{16, 25, 42, 115};
inline constexpr Rgba extreme_background{8, 6, 5, 255};
inline constexpr Rgba text_cursor{192, 222, 255, 255};
inline constexpr float text_cursor_width = 2.0F;

// Common text colours of the window.
inline constexpr Rgba gold{241, 208, 120, 255};
inline constexpr Rgba gold_mid{202, 168, 74, 255};
inline constexpr Rgba gold_dark{160, 125, 48, 255};
inline constexpr Rgba parchment{217, 200, 163, 255};
inline constexpr Rgba cream{248, 232, 176, 255};

}  // namespace zu::ui::theme
