// The system's own text for an error a test provokes. The two systems name
// the same failure differently ("No such file or directory" here, the Win32
// error ERROR_FILE_NOT_FOUND's text there), and each in its own language:
// tests compare with the text the system gives for the code, never with one
// system's English words.
#pragma once

#include <string>
#include <system_error>

namespace zu::test {

// The Win32 error codes the tests provoke (winerror.h's values).
namespace win32_error {
inline constexpr int file_not_found = 2;  // ERROR_FILE_NOT_FOUND
inline constexpr int access_denied = 5;   // ERROR_ACCESS_DENIED
}  // namespace win32_error

// POSIX: the text of `posix`; Windows: the text of the Win32 error code
// `windows`, as the platform layer reports it (the system category).
std::string system_error_text(std::errc posix, int windows);

}  // namespace zu::test
