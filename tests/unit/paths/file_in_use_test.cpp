/*
 * Checks how a file-in-use error is worded and when one is made. The message names the path and
 * each known holder. Only a sharing-conflict error code turns into the in-use kind.
 */
#include "zu/file_in_use.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zu {
namespace {

TEST(FileInUse, MessageNamesTheFileAndItsHolders) {
  struct Case {
    std::vector<platform::ProcessName> holders;
    std::string message;
  };
  // Holders are listed as "name, pid N" joined by "; ". An empty name shows as "?", and with no
  // holders the parenthesis is left out.
  const Case cases[] = {
      {{}, R"(file in use by another program: C:\game\data.grf)"},
      {{{4242, "zuclient.exe"}},
       R"(file in use by another program: C:\game\data.grf (held by zuclient.exe, pid 4242))"},
      {{{7, "Scanner"}, {8, ""}},
       R"(file in use by another program: C:\game\data.grf (held by Scanner, pid 7; ?, pid 8))"},
  };
  for (const auto& c : cases) EXPECT_EQ(in_use_message(R"(C:\game\data.grf)", c.holders), c.message);
}

TEST(FileInUse, OnlyASharingConflictOrAKnownHolderMakesAnInUseError) {
  // Nobody holds a file that does not exist; what decides is the error.
  const std::filesystem::path file = "/nonexistent/zu/data.grf";
#ifdef _WIN32
  const std::error_code sharing(32, std::system_category());  // ERROR_SHARING_VIOLATION
#else
  const std::error_code sharing(EBUSY, std::generic_category());
#endif
  const Error busy = file_error_naming_holders(file, sharing);
  EXPECT_EQ(busy.kind(), ErrorKind::in_use);
  EXPECT_EQ(busy.render(), "file in use by another program: /nonexistent/zu/data.grf");
  const std::error_code denied(EACCES, std::generic_category());
  // Any other error keeps the kind passed in and renders only the system's own message for its
  // code.
  const Error other = file_error_naming_holders(file, denied, ErrorKind::io);
  EXPECT_EQ(other.kind(), ErrorKind::io);
  EXPECT_EQ(other.render(), denied.message());
}

}  // namespace
}  // namespace zu
