// zupatch.exe reads its arguments as Unicode: file and folder names that the
// ANSI code page cannot hold reach the commands intact.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/tool_run.h"
#include "support/windows_test.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;
using test::run_zupatch;

TEST(WindowsToolArguments, NamesOutsideTheAnsiCodePage) {
  // Greek and CJK letters: no Western code page has them.
  wintest::TempFolder folder(L"argumentos ζωή 字");
  const fs::path file = folder.path() / L"datos ζωή 字.txt";
  wintest::write_bytes(file, "abc");

  const test::ToolRun hashed = run_zupatch(folder.path(), {"hash", path_to_utf8(file)});
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  // BLAKE3 of "abc".
  EXPECT_NE(hashed.out.find("6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"), std::string::npos)
      << hashed.out;

  // A missing file with such a name is an error message, not a crash.
  const test::ToolRun missing = run_zupatch(folder.path(), {"hash", path_to_utf8(folder.path() / L"falta ζ.txt")});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("error: "), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zu
