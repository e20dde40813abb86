#include "zu/platform/error_box.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "../common/error_box_native.h"
#include "wide.h"

namespace zu::platform::detail {

void show_native_error_box(std::string_view text) {
  // widen() returns a std::wstring, whose c_str() is the NUL-terminated UTF-16 text.
  const std::wstring body = win32::widen(text);
  const std::wstring caption = win32::widen(error_box_caption);
  MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace zu::platform::detail
