// zupatch.exe reads its arguments as Unicode: file and folder names that the
// ANSI code page cannot hold reach the commands intact.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/windows_test.h"
#include "tool_process.h"

namespace zu {
namespace {

namespace fs = std::filesystem;
using wintest::run_zupatch;

TEST(WindowsToolArguments, NamesOutsideTheAnsiCodePage) {
  // Greek and CJK letters: no Western code page has them.
  wintest::TempFolder folder(L"argumentos ζωή 字");
  const fs::path file = folder.path() / L"datos ζωή 字.txt";
  wintest::write_bytes(file, "abc");

  const wintest::ToolResult hashed = run_zupatch(folder.path(), L"hash \"" + file.wstring() + L"\"");
  EXPECT_EQ(hashed.exit_code, 0u) << hashed.err;
  // BLAKE3 of "abc".
  EXPECT_NE(hashed.err.find("6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"), std::string::npos)
      << hashed.err;

  // A missing file with such a name is an error message, not a crash.
  const wintest::ToolResult missing =
      run_zupatch(folder.path(), L"hash \"" + (folder.path() / L"falta ζ.txt").wstring() + L"\"");
  EXPECT_EQ(missing.exit_code, 1u) << missing.err;
  EXPECT_NE(missing.err.find("error: "), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zu
