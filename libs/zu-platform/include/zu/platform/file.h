// A file handle owned by one object (closed on destruction), with the few
// operations the patch engine needs: exclusive creation, positioned reads,
// whole writes, flush to stable storage and truncation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace zu::platform {

enum class OpenMode {
  read,            // existing file, read only
  read_write,      // existing file, read and write, never truncated
  write_truncate,  // create or truncate, write only
  create_new,      // create; fails with errc::file_exists when the name is taken
  // Existing file, read and write, never truncated; a link at the name is
  // not followed but refused (errc::too_many_symbolic_link_levels).
  read_write_no_link,
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens with full sharing (other handles may read, write, rename and delete).
  static File open(const std::filesystem::path& path, OpenMode mode, std::error_code& ec);

  [[nodiscard]] bool is_open() const;
  // Reads up to out.size() bytes at offset; `got` < size only at end of file.
  std::error_code read_at(std::uint64_t offset, std::span<std::byte> out, std::size_t& got) const;
  // Reads exactly out.size() bytes at offset or fails (end of file is an error).
  std::error_code read_exact_at(std::uint64_t offset, std::span<std::byte> out) const;
  // Writes all bytes at the current position.
  std::error_code write_all(std::span<const std::byte> data);
  std::error_code write_all_at(std::uint64_t offset, std::span<const std::byte> data);
  std::error_code flush();
  // Asks the system to start writing that range's changed pages to the disk
  // now, without waiting, so that a later flush() finds less to do: the disk
  // works while the program goes on. Only a hint: where the system has no
  // such call, or it fails, nothing happens and flush() does all the work.
  void start_writeback(std::uint64_t offset, std::uint64_t length) const;
  std::error_code truncate(std::uint64_t size);
  std::error_code size(std::uint64_t& out) const;
  std::error_code close();

  // The system handle (a descriptor on POSIX, a HANDLE on Windows), for the
  // free functions of this header.
  [[nodiscard]] std::intptr_t native_handle() const { return handle_; }

 private:
  explicit File(std::intptr_t handle) : handle_(handle) {}
  static constexpr std::intptr_t invalid = -1;
  std::intptr_t handle_ = invalid;
};

// Copies `length` bytes from `from` at `from_offset` to `to` at `to_offset`,
// inside the kernel where the system can (no trip through user memory).
// When both are the same file the ranges must not overlap. Reaching the end
// of `from` early is an error.
std::error_code copy_range(const File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                           std::uint64_t length);

// Whether two open handles refer to the same file (not merely the same name).
std::error_code same_file(const File& a, const File& b, bool& same);

// Puts standard output in binary mode, so bytes written there pass unchanged
// (Windows would otherwise turn "\n" into "\r\n").
void set_binary_stdout();

// Renames `from` to `to`, replacing `to` when it exists.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zu::platform
