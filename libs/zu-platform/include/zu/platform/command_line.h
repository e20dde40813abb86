// Windows passes a program one command line, not a list of arguments; the
// started program splits it again (the C runtime's rules, the same as
// CommandLineToArgvW). This writes arguments so that the split gives them
// back unchanged. Pure text work, compiled on every system so that its rules
// are tested everywhere; Windows process starts use it.
#pragma once

#include <string>
#include <string_view>

namespace zu::platform {

// Appends `arg` to `command`, after a blank unless `command` is empty.
// Quotes only when needed (empty, blanks or quotes inside); inside quotes a
// backslash run is doubled before a quote and at the end, where the parser
// reads backslashes as escapes, and kept as it is anywhere else.
void append_windows_argument(std::wstring& command, std::wstring_view arg);

}  // namespace zu::platform
