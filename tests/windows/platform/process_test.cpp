// Starting programs through the Win32 layer: the recording child reports the
// working folder and the arguments it received.
#include "zu/platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/windows_test.h"
#include "zu/platform/utf8_path.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using wintest::ScopedEnvVar;

// Each test gets its own folder and sets ZU_CHILD_RECORD before its body runs, so any child it
// starts inherits the variable and writes its record there.
class WindowsProcess : public testing::Test {
 protected:
  wintest::TempFolder dir_;
  fs::path record_ = dir_ / L"record";
  ScopedEnvVar record_env_{L"ZU_CHILD_RECORD", record_.wstring()};
};

TEST_F(WindowsProcess, StartsWithWorkingFolderAndArguments) {
  const fs::path work = dir_ / L"carpeta de juego Ñ 日本";
  fs::create_directory(work);
  // Each argument must arrive unchanged, whatever the quoting rules make of it.
  const std::vector<std::string> args = {
      "plain",           "two words",        "",
      "say \"hi\"",      R"(C:\path\with\)", R"(C:\path with space\)",
      R"(back\\"slash)", "tab\there",        "ñandú 日本 \xF0\x9D\x84\x9E",
  };
  // The cases cover an empty argument, embedded quotes, trailing backslashes and backslashes
  // before a quote, which the Windows command-line parsing rules treat specially, plus a tab and a
  // character outside the BMP.
  const auto ec = start_process(wintest::child_program(), args, work);
  ASSERT_FALSE(ec) << ec.message();
  const auto record = wintest::wait_for_record(record_);
  ASSERT_TRUE(record.has_value());
  // fs::equivalent compares the folders themselves, so a different spelling of the same path does
  // not fail the test.
  EXPECT_TRUE(fs::equivalent(record->working_dir, work)) << path_to_utf8(record->working_dir);
  EXPECT_EQ(record->args, args);
}

TEST_F(WindowsProcess, EmptyWorkingFolderKeepsOursAndABareNameIsFound) {
  // A bare name is found in the starting program's folder, where the child
  // program is built.
  const auto ec = start_process(fs::path(wintest::child_program_name), {}, {});
  ASSERT_FALSE(ec) << ec.message();
  const auto record = wintest::wait_for_record(record_);
  ASSERT_TRUE(record.has_value());
  // An empty working folder leaves the child in the test's current folder, and no arguments arrive
  // as an empty list.
  EXPECT_TRUE(fs::equivalent(record->working_dir, fs::current_path()));
  EXPECT_TRUE(record->args.empty());
}

TEST_F(WindowsProcess, MissingProgramFails) {
  const auto ec = start_process(dir_ / L"missing.exe", {}, {});
  EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND) << ec.message();
}

TEST_F(WindowsProcess, ShellOpenPassesParametersAndWorkingFolder) {
  const fs::path work = dir_ / L"juego ñ";
  fs::create_directory(work);
  // shell_open takes a single parameter string, which the child splits by its own parsing: the
  // quoted "two words" arrives as one argument, and shell_started judges the returned code.
  const int code = shell_open(wintest::child_program(), "0iny4 \"two words\" ñ", work);
  ASSERT_TRUE(shell_started(code)) << code;
  const auto record = wintest::wait_for_record(record_);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(fs::equivalent(record->working_dir, work)) << path_to_utf8(record->working_dir);
  EXPECT_EQ(record->args, (std::vector<std::string>{"0iny4", "two words", "ñ"}));
}

TEST_F(WindowsProcess, ShellOpenOfAMissingFileReportsFileNotFound) {
  // A missing file yields the shell_code::file_not_found return code rather than an error_code.
  EXPECT_EQ(shell_open(dir_ / L"Cobalt Reach Embervale.exe", "", dir_.path()), shell_code::file_not_found);
}

}  // namespace
}  // namespace zu::platform
