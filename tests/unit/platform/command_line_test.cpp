#include "zu/platform/command_line.h"

#include <gtest/gtest.h>

namespace zu::platform {
namespace {

TEST(WindowsArgument, QuotesOnlyWhatTheSplitWouldChange) {
  struct Case {
    std::wstring_view arg;
    std::wstring_view written;
  };
  const Case cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},                                        // an empty argument must still be one
      {L"two words", L"\"two words\""},                      //
      {L"tab\there", L"\"tab\there\""},                      //
      {LR"(C:\game\client.exe)", LR"(C:\game\client.exe)"},  // backslashes alone mean nothing
      {LR"(say "hi")", LR"("say \"hi\"")"},                  //
      {LR"(C:\a b\)", LR"("C:\a b\\")"},                     // a trailing run before the closing quote
      {LR"(a\"b)", LR"("a\\\"b")"},                          // a run before an inner quote
      {LR"(a\\"b c)", LR"("a\\\\\"b c")"},                   //
      {LR"(a\\b c)", LR"("a\\b c")"},                        // a run before another letter stays
  };
  for (const auto& c : cases) {
    std::wstring command;
    append_windows_argument(command, c.arg);
    EXPECT_EQ(command, c.written) << std::string(c.arg.begin(), c.arg.end());
  }
}

TEST(WindowsArgument, ArgumentsAfterTheFirstAreSeparatedByOneBlank) {
  std::wstring command;
  for (const std::wstring_view arg : {L"program.exe", L"--dir", L"a b", L""}) append_windows_argument(command, arg);
  EXPECT_EQ(command, LR"(program.exe --dir "a b" "")");
}

}  // namespace
}  // namespace zu::platform
