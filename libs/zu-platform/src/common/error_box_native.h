// The operating system's own error box, behind the replaceable hook.
#pragma once

#include <string_view>

namespace zu::platform::detail {

void show_native_error_box(std::string_view text);

}  // namespace zu::platform::detail
