// Files through the Win32 platform layer: exclusive creation, sharing,
// replacing renames and names outside the ANSI code page.
#include "zu/platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <span>
#include <thread>

#include "support/windows_test.h"
#include "zu/platform/utf8_path.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using wintest::read_bytes;
using wintest::write_bytes;

// Letters of several scripts and one character outside the BMP (a surrogate
// pair in UTF-16): none of them survives an ANSI code page.
constexpr std::wstring_view wide_name = L"mapa_Ñandú_日本語_\U0001D11E.grf";
constexpr std::string_view utf8_name = "mapa_Ñandú_日本語_\xF0\x9D\x84\x9E.grf";

std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST(WindowsFile, ExclusiveCreateTwiceReportsExists) {
  wintest::TempFolder dir;
  const auto path = dir / L"lock";
  std::error_code ec;
  File first = File::open(path, OpenMode::create_new, ec);
  ASSERT_FALSE(ec) << ec.message();
  File second = File::open(path, OpenMode::create_new, ec);
  EXPECT_EQ(ec, std::errc::file_exists) << ec.message();
  EXPECT_FALSE(second.is_open());
  // The first handle is untouched by the failed attempt.
  EXPECT_FALSE(first.write_all(bytes("42\n")));
  EXPECT_FALSE(first.close());
  EXPECT_EQ(read_bytes(path), "42\n");

  // A name taken by a closed file is just as taken.
  File third = File::open(path, OpenMode::create_new, ec);
  EXPECT_EQ(ec, std::errc::file_exists);
}

class WindowsReplace : public testing::Test {
 protected:
  void SetUp() override {
    write_bytes(target_, "old content");
    write_bytes(incoming_, "new content!");
  }
  wintest::TempFolder dir_;
  fs::path target_ = dir_ / L"state.json";
  fs::path incoming_ = dir_ / L"state.json.tmp";
};

TEST_F(WindowsReplace, TargetOpenForReadingWithFullSharing) {
  ZU_SKIP_UNDER_WINE("wine refuses to replace an open file and has no rename with POSIX semantics");
  std::error_code ec;
  const File reader = File::open(target_, OpenMode::read, ec);
  ASSERT_FALSE(ec) << ec.message();
  const auto rename_ec = replace_file(incoming_, target_);
  ASSERT_FALSE(rename_ec) << rename_ec.message();

  EXPECT_FALSE(fs::exists(incoming_));
  EXPECT_EQ(read_bytes(target_), "new content!");
  // The open handle keeps reading the file it opened.
  std::string seen(11, '\0');
  EXPECT_FALSE(reader.read_exact_at(0, std::as_writable_bytes(std::span(seen))));
  EXPECT_EQ(seen, "old content");
}

// A reader that closes within moments, as a virus scanner or indexer does
// right after a file is written, does not make the replacement fail.
TEST_F(WindowsReplace, TargetOpenedByAReaderThatClosesSoon) {
  std::error_code ec;
  File reader = File::open(target_, OpenMode::read, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::thread closer([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    (void)reader.close();
  });
  const auto rename_ec = replace_file(incoming_, target_);
  closer.join();
  ASSERT_FALSE(rename_ec) << rename_ec.message();
  EXPECT_EQ(read_bytes(target_), "new content!");
  EXPECT_FALSE(fs::exists(incoming_));
}

TEST_F(WindowsReplace, TargetHeldWithoutDeleteSharingIsLeftAlone) {
  const HANDLE holder = CreateFileW(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto rename_ec = replace_file(incoming_, target_);
  CloseHandle(holder);
  EXPECT_TRUE(rename_ec.value() == ERROR_ACCESS_DENIED || rename_ec.value() == ERROR_SHARING_VIOLATION)
      << rename_ec.message();
  EXPECT_EQ(read_bytes(target_), "old content");
  EXPECT_EQ(read_bytes(incoming_), "new content!");
}

TEST(WindowsFile, ReplaceCreatesAMissingTargetAndFailsForAMissingSource) {
  wintest::TempFolder dir;
  write_bytes(dir / L"a", "a");
  EXPECT_FALSE(replace_file(dir / L"a", dir / L"b"));
  EXPECT_EQ(read_bytes(dir / L"b"), "a");
  const auto ec = replace_file(dir / L"a", dir / L"c");
  EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND) << ec.message();
  EXPECT_FALSE(fs::exists(dir / L"c"));
}

TEST(WindowsFile, OpenHandlesLetOthersReadWriteAndDelete) {
  wintest::TempFolder dir;
  const auto path = dir / L"shared";
  std::error_code ec;
  File writer = File::open(path, OpenMode::create_new, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_FALSE(writer.write_all(bytes("abc")));

  File other = File::open(path, OpenMode::read_write, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_FALSE(other.write_all_at(3, bytes("def")));
  EXPECT_EQ(read_bytes(path), "abcdef");
  EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
}

TEST(WindowsFile, NamesOutsideTheAnsiCodePage) {
  wintest::TempFolder dir(L"zu-Ñ-日本");
  const fs::path path = dir.path() / path_from_utf8(utf8_name);
  EXPECT_EQ(path.filename().wstring(), wide_name);
  EXPECT_EQ(path_to_utf8(path.filename()), utf8_name);

  std::error_code ec;
  File file = File::open(path, OpenMode::create_new, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_FALSE(file.write_all(bytes("grf")));
  ASSERT_FALSE(file.close());

  // The system lists exactly that name.
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((dir.path() / L"*.grf").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(std::wstring_view(found.cFileName), wide_name);

  const auto renamed = dir.path() / path_from_utf8("otro_ñ_\xF0\x9D\x84\x9E.grf");
  EXPECT_FALSE(replace_file(path, renamed));
  EXPECT_EQ(read_bytes(renamed), "grf");
}

TEST(WindowsFile, PositionedReadsSizeAndTruncate) {
  wintest::TempFolder dir;
  const auto path = dir / L"data";
  write_bytes(path, "0123456789");
  std::error_code ec;
  File file = File::open(path, OpenMode::read_write, ec);
  ASSERT_FALSE(ec) << ec.message();

  std::string part(4, '\0');
  std::size_t got = 0;
  EXPECT_FALSE(file.read_at(8, std::as_writable_bytes(std::span(part)), got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(part.substr(0, got), "89");
  EXPECT_TRUE(file.read_exact_at(8, std::as_writable_bytes(std::span(part))));

  EXPECT_FALSE(file.truncate(4));
  std::uint64_t size = 0;
  EXPECT_FALSE(file.size(size));
  EXPECT_EQ(size, 4u);
  EXPECT_FALSE(file.flush());
  EXPECT_EQ(read_bytes(path), "0123");
}

// Positioned writes leave the file pointer where it was: write_all
// continues from there, as with pwrite on POSIX. Positioned reads read at
// their own offset whatever the pointer is (they may move it: nothing that
// reads a handle that way writes through it with write_all).
TEST(WindowsFile, PositionedAccessReadsAtItsOffsetAndWritesKeepThePointer) {
  wintest::TempFolder dir;
  const auto path = dir / L"data";
  std::error_code ec;
  File file = File::open(path, OpenMode::create_new, ec);
  ASSERT_FALSE(ec) << ec.message();

  ASSERT_FALSE(file.write_all(bytes("head-")));
  ASSERT_FALSE(file.write_all_at(0, bytes("H")));
  ASSERT_FALSE(file.write_all(bytes("tail")));
  std::string part(3, '\0');
  std::size_t got = 0;
  for (const auto& [offset, want] : {std::pair{6, "ail"}, std::pair{0, "Hea"}, std::pair{3, "d-t"}}) {
    ASSERT_FALSE(file.read_at(offset, std::as_writable_bytes(std::span(part)), got));
    EXPECT_EQ(part.substr(0, got), want) << "at " << offset;
  }
  EXPECT_TRUE(file.read_exact_at(7, std::as_writable_bytes(std::span(part))));  // past the end
  ASSERT_FALSE(file.close());
  EXPECT_EQ(read_bytes(path), "Head-tail");
}

TEST(WindowsFile, MissingFileIsReportedAsNotFound) {
  wintest::TempFolder dir;
  std::error_code ec;
  const File file = File::open(dir / L"missing", OpenMode::read, ec);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND) << ec.message();
}

}  // namespace
}  // namespace zu::platform
