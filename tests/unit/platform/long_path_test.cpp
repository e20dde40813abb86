#include "zu/platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace zu::platform {
namespace {

std::string shown(std::wstring_view text) { return {text.begin(), text.end()}; }

// A folder name that takes a path past the threshold on its own.
const std::wstring deep(long_path_threshold, L'd');

TEST(LongPathForm, LongFullyQualifiedPathsTakeTheExtendedForm) {
  struct Case {
    std::wstring path;
    std::wstring form;
  };
  const Case cases[] = {
      {LR"(C:\)" + deep + LR"(\a.grf)", LR"(\\?\C:\)" + deep + LR"(\a.grf)"},
      {LR"(c:\)" + deep, LR"(\\?\c:\)" + deep},  // the drive letter as written
      {LR"(C:/)" + deep + LR"(/data/a.txt)", LR"(\\?\C:\)" + deep + LR"(\data\a.txt)"},
      {LR"(C:\)" + deep + LR"(\\\x\\y)", LR"(\\?\C:\)" + deep + LR"(\x\y)"},   // repeated separators
      {LR"(C:\)" + deep + LR"(\.\x\.\y)", LR"(\\?\C:\)" + deep + LR"(\x\y)"},  // "." steps
      {LR"(C:\)" + deep + LR"(\x\..\y)", LR"(\\?\C:\)" + deep + LR"(\y)"},     // ".." steps
      {LR"(C:\..\..\)" + deep, LR"(\\?\C:\)" + deep},                          // ".." stops at the root
      {LR"(C:\)" + deep + LR"(\sub\)", LR"(\\?\C:\)" + deep + LR"(\sub\)"},    // a folder's mark stays
      {LR"(\\server\share\)" + deep + LR"(\a)", LR"(\\?\UNC\server\share\)" + deep + LR"(\a)"},
      {LR"(//server/share/)" + deep, LR"(\\?\UNC\server\share\)" + deep},
      {LR"(\\server\share\..\..\)" + deep, LR"(\\?\UNC\server\share\)" + deep},  // ".." stops at the share
      {LR"(\\server\share\x\..\)" + deep, LR"(\\?\UNC\server\share\)" + deep},
  };
  for (const auto& c : cases) EXPECT_EQ(long_path_form(c.path), c.form) << shown(c.path);
}

TEST(LongPathForm, OtherPathsAreLeftAsTheyAre) {
  const std::wstring cases[] = {
      LR"(C:\game\data.grf)",              // short: the system parses it
      LR"(C:/game/./x/../data.grf)",       // short, even with steps to resolve
      LR"(\\server\share\game)",           //
      LR"(\\?\C:\)" + deep,                // already extended; nothing in it is parsed
      LR"(\\?\C:\)" + deep + LR"(\..\x)",  //
      LR"(\\?\UNC\server\share\)" + deep,  //
      LR"(\\.\pipe\)" + deep,              // device paths
      LR"(\??\C:\)" + deep,                //
      deep + LR"(\data.grf)",              // relative
      LR"(..\)" + deep,                    //
      LR"(C:)" + deep,                     // relative to the drive's current folder
      LR"(\)" + deep,                      // relative to the current drive
      LR"(\\server)" + deep,               // no share
      LR"(\\\share\)" + deep,              // no server
      L"",
  };
  for (const auto& path : cases) EXPECT_EQ(long_path_form(path), path) << shown(path);
}

TEST(LongPathForm, TheThresholdCountsTheResolvedPath) {
  const std::wstring root = LR"(C:\)";
  const std::wstring just_short = root + std::wstring(long_path_threshold - root.size() - 1, L'x');
  const std::wstring just_long = just_short + L'x';
  EXPECT_EQ(long_path_form(just_short), just_short);
  EXPECT_EQ(long_path_form(just_long), LR"(\\?\)" + just_long);
  // Long as written, short once its steps are resolved: resolved, not prefixed.
  const std::wstring padded = root + std::wstring(long_path_threshold, L'x') + LR"(\..\short)";
  EXPECT_EQ(long_path_form(padded), LR"(C:\short)");
  EXPECT_EQ(long_path_form(LR"(\\s\h\)" + deep + LR"(/../x)"), LR"(\\s\h\x)");
  // UNC paths count their leading pair.
  const std::wstring unc_root = LR"(\\s\h\)";
  const std::wstring unc_short = unc_root + std::wstring(long_path_threshold - unc_root.size() - 1, L'x');
  EXPECT_EQ(long_path_form(unc_short), unc_short);
  EXPECT_EQ(long_path_form(unc_short + L'x'), LR"(\\?\UNC\s\h\)" + unc_short.substr(unc_root.size()) + L'x');
}

}  // namespace
}  // namespace zu::platform
