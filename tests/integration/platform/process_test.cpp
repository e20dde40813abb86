/*
 * Starts a recording program through shell_open and start_process, then reads back what it
 * recorded. This checks how parameters are split, which working folder the program gets, and which
 * shell codes failed starts give. The fixture places the program at a path containing a blank,
 * game/Client Game.exe. When no record appears within 200 ms, nothing ran.
 */
#include "zu/platform/process.h"

#include <gtest/gtest.h>

#include "support/child_recorder.h"
#include "support/file_access.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "game");
    test::write_recording_program(program(), record());
  }
  [[nodiscard]] fs::path program() const { return dir_ / "game" / "Client Game.exe"; }
  [[nodiscard]] fs::path record() const { return dir_ / "record"; }

  test::TempDir dir_;
};

TEST_F(ShellOpen, StartsTheFileWithItsParametersSplitOnBlanksInTheWorkingFolder) {
  const struct {
    std::string_view parameters;
    Strings args;
  } cases[] = {
      {"", {}},
      {"0iny4", {"0iny4"}},
      {"one two", {"one", "two"}},
      {"  a \t b\tc  ", {"a", "b", "c"}},
#ifdef _WIN32
      // Windows' command-line rules: quotes keep a text with blanks together.
      {"quoted \"x y\"", {"quoted", "x y"}},
#else
      {"quoted \"x y\"", {"quoted", "\"x", "y\""}},
#endif
  };
  for (const auto& c : cases) {
    // Removing the record first means wait_for_record sees only this case's start.
    fs::remove(record());
    const int code = shell_open(program(), c.parameters, dir_.path());
    EXPECT_TRUE(shell_started(code)) << code;
    const auto rec = test::wait_for_record(record());
    ASSERT_TRUE(rec.has_value()) << c.parameters;
    EXPECT_EQ(rec->args, c.args) << c.parameters;
    EXPECT_EQ(rec->working_dir, dir_.path());
  }
}

TEST_F(ShellOpen, MapsStartFailuresOntoTheShellCodes) {
  // The file starts with the MZ bytes but holds no program. owner_all makes it runnable, so the
  // start fails on its format and not on permission.
  test::write_file(dir_ / "garbage.exe", std::string("MZ\x90\x00\x03", 5));
  fs::permissions(dir_ / "garbage.exe", fs::perms::owner_all, fs::perm_options::replace);
  const struct {
    fs::path file;
    fs::path working_dir;
    int code;
  } cases[] = {
      {dir_ / "missing.exe", dir_.path(), shell_code::file_not_found},
      {dir_ / "garbage.exe", dir_.path(), shell_code::bad_format},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell_open(c.file, "x", c.working_dir), c.code) << c.file;
  }
  EXPECT_FALSE(test::wait_for_record(record(), std::chrono::milliseconds(200)).has_value());
}

TEST_F(ShellOpen, AMissingFolderOnTheWayIsPathNotFound) {
  ZU_SKIP_UNDER_WINE(
      "wine's ShellExecuteW answers a path through a file as a missing file (2) and starts the program when its "
      "working folder is missing (33)");
  // plain.exe is a file, so plain.exe/below.exe names a path that runs through a file instead of a
  // folder.
  test::write_file(dir_ / "plain.exe", "#!/bin/sh\n");
  EXPECT_EQ(shell_open(dir_ / "plain.exe" / "below.exe", "x", dir_.path()), shell_code::path_not_found);
  EXPECT_EQ(shell_open(program(), "x", dir_ / "no-such-folder"), shell_code::path_not_found);
  EXPECT_FALSE(test::wait_for_record(record(), std::chrono::milliseconds(200)).has_value());
}

TEST_F(ShellOpen, AProgramTheUserMayNotRunIsAccessDenied) {
  test::write_recording_program(dir_ / "denied.exe", record());
  // If running the program cannot be denied, the test is skipped only under wine; elsewhere it
  // fails.
  if (!test::forbid_running(dir_ / "denied.exe")) {
    ZU_SKIP_UNDER_WINE(
        "wine keeps no access list set on an existing file (it derives one from the Unix mode), so it cannot deny "
        "running it");
    FAIL() << "the program could not be made unrunnable";
  }
  EXPECT_EQ(shell_open(dir_ / "denied.exe", "x", dir_.path()), shell_code::access_denied);
  EXPECT_FALSE(test::wait_for_record(record(), std::chrono::milliseconds(200)).has_value());
}

TEST_F(ShellOpen, StartProcessKeepsEachArgumentWhole) {
  const Strings args = {"with space", "", "tab\there"};
  // start_process returns a falsy value on success. The empty argument and the tab must reach the
  // program unchanged.
  ASSERT_FALSE(start_process(program(), args, dir_ / "game"));
  const auto rec = test::wait_for_record(record());
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(rec->args, args);
  EXPECT_EQ(rec->working_dir, dir_ / "game");

  // A missing program and a missing working folder both give a truthy error.
  EXPECT_TRUE(start_process(dir_ / "missing", {}, dir_.path()));
  EXPECT_TRUE(start_process(program(), {}, dir_ / "no-such-folder"));
}

}  // namespace
}  // namespace zu::platform
