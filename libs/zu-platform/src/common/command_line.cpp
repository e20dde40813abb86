#include "zu/platform/command_line.h"

namespace zu::platform {

void append_windows_argument(std::wstring& command, std::wstring_view arg) {
  if (!command.empty()) command.push_back(L' ');
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    command += arg;
    return;
  }
  command.push_back(L'"');
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and the quote escaped.
    command.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    command.push_back(c);
  }
  // Before the closing quote, too.
  command.append(backslashes * 2, L'\\');
  command.push_back(L'"');
}

}  // namespace zu::platform
