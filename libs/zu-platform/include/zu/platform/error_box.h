// The modal error box: the one place a fatal or internal error reaches a
// player. Tests swap the real box for a recorder through the hook.
#pragma once

#include <functional>
#include <string_view>

namespace zu::platform {

inline constexpr std::string_view error_box_caption = "Cobalt Reach ZU — Patcher";

// Shows `text` (UTF-8) under the caption above and returns when the user
// dismisses it. Windows: a MessageBoxW with the error icon and an OK button.
// Elsewhere: a desktop dialog when a display and `zenity` are available,
// otherwise the caption and the text on standard error.
void show_error_box(std::string_view text);

// Replaces what show_error_box does, process-wide and from any thread; an
// empty function restores the real box. Returns the hook it replaced.
using ErrorBoxHook = std::function<void(std::string_view text)>;
ErrorBoxHook set_error_box_hook(ErrorBoxHook hook);

}  // namespace zu::platform
