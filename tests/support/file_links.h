// Symbolic links and file identities for fixtures, on both systems. Windows'
// links are made through the system call itself: the C++ library of the
// mingw build cannot make them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zu::test {

// Makes `link` a symbolic link to `target` (a folder link when `target` is a
// folder). An error when the system refuses (a Windows account without the
// right to make links) or reports success without making one (wine): the
// test is then skipped with it.
std::error_code make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Skips the current test when the link cannot be made.
#define ZU_MAKE_SYMLINK_OR_SKIP(target, link)                                \
  if (const auto zu_link_error = ::zu::test::make_symlink((target), (link))) \
  GTEST_SKIP() << "cannot make a symbolic link here: " << zu_link_error.message()

// What names one file on its volume (device and inode; volume serial and file
// index on Windows): equal before and after a write in place, different once
// another file was renamed over the path.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace zu::test
