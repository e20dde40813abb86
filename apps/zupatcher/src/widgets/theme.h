// The launcher's look mapped onto the toolkit's style; its colours, including
// the few the toolkit has no slot for, are in palette.h.
#pragma once

#include <imgui.h>

#include "widgets/palette.h"

namespace zu::ui::theme {

// The toolkit's dark style with the launcher's colours, rounding and
// borders. Shapes are premultiplied by the painter itself, so the toolkit's
// textured-line shortcut (straight alpha only) is switched off.
void apply(ImGuiStyle& style);

}  // namespace zu::ui::theme
