/*
 * Returns the system's message for the POSIX code on POSIX builds and for the Win32 code on
 * Windows builds.
 */
#include "support/system_error_text.h"

namespace zu::test {

std::string system_error_text([[maybe_unused]] std::errc posix, [[maybe_unused]] int windows) {
#ifdef _WIN32
  return std::error_code(windows, std::system_category()).message();
#else
  return std::make_error_code(posix).message();
#endif
}

}  // namespace zu::test
