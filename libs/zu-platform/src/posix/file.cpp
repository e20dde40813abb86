/*
 * Implements File over a raw descriptor kept in an intptr_t: opening maps each OpenMode to open()
 * flags, reads and writes loop until the whole span is done, retrying after EINTR, and failures
 * come back as errno-based error codes rather than exceptions. copy_range tries the kernel's
 * copy_file_range first and falls back to a buffered copy in 4 MiB chunks; same_file compares
 * device and inode, and replace_file renames.
 */
#include "zu/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace zu::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Every mode adds O_CLOEXEC so the descriptor does not leak into programs this process starts.
File File::open(const std::filesystem::path& path, OpenMode mode, std::error_code& ec) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
    case OpenMode::write_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    // O_EXCL makes creation fail with file_exists when the name is taken, which create_unique_file
    // relies on to try another name.
    case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    // O_NOFOLLOW makes opening fail when the last path component is a symbolic link.
    case OpenMode::read_write_no_link: flags |= O_RDWR | O_NOFOLLOW; break;
  }
  int fd = -1;
  do {
    // 0644 applies only when the file is created and is further reduced by the umask.
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ec = last_error();
    return {};
  }
  // Success clears any earlier error left in ec.
  ec.clear();
  return File(fd);
}

bool File::is_open() const { return handle_ != invalid; }

// Reads until out is full or the file ends; a short got without an error means end of file.
// Example: 100 bytes asked at offset 950 of a 1000-byte file give got = 50.
std::error_code File::read_at(std::uint64_t offset, std::span<std::byte> out, std::size_t& got) const {
  got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd_of(handle_), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // pread returns 0 at end of file.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

// A short read becomes io_error, so callers get either every byte or an error.
std::error_code File::read_exact_at(std::uint64_t offset, std::span<std::byte> out) const {
  std::size_t got = 0;
  if (auto ec = read_at(offset, out, got)) return ec;
  if (got != out.size()) return std::make_error_code(std::errc::io_error);
  return {};
}

std::error_code File::write_all(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd_of(handle_), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // write may take fewer bytes than asked; the loop continues from where it stopped, advancing
    // the file position.
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Positioned writes leave the descriptor's file offset unchanged, unlike write_all.
std::error_code File::write_all_at(std::uint64_t offset, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::pwrite(fd_of(handle_), data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// fsync waits until the file's data and metadata reach storage.
std::error_code File::flush() {
  if (::fsync(fd_of(handle_)) != 0) return last_error();
  return {};
}

// On Linux only a hint to begin writing the range back; it does not wait and its result is
// ignored. Elsewhere it does nothing.
void File::start_writeback(std::uint64_t offset, std::uint64_t length) const {
#if defined(__linux__)
  (void)::sync_file_range(fd_of(handle_), static_cast<off_t>(offset), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

std::error_code File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_of(handle_), static_cast<off_t>(size)) != 0) return last_error();
  return {};
}

std::error_code File::size(std::uint64_t& out) const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return last_error();
  out = static_cast<std::uint64_t>(st.st_size);
  return {};
}

// The handle is marked invalid before closing, so a second close does nothing; EINTR from close is
// not reported as a failure.
std::error_code File::close() {
  if (handle_ == invalid) return {};
  const int fd = fd_of(std::exchange(handle_, invalid));
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

namespace {

// The portable path: through a bounded buffer in user memory.
std::error_code copy_range_buffered(const File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                                    std::uint64_t length) {
  // 4 MiB per chunk; the buffer is never larger than length, so a 1 KiB copy allocates 1 KiB.
  constexpr std::uint64_t chunk = std::uint64_t{4} << 20;
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(length, chunk)));
  for (std::uint64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min(length - done, chunk));
    const std::span<std::byte> part(buffer.data(), n);
    // read_exact_at turns a source that ends early into io_error instead of writing a short chunk.
    if (auto ec = from.read_exact_at(from_offset + done, part)) return ec;
    if (auto ec = to.write_all_at(to_offset + done, part)) return ec;
    done += n;
  }
  return {};
}

}  // namespace

std::error_code copy_range(const File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                           std::uint64_t length) {
  std::uint64_t done = 0;
  while (done < length) {
    // The offsets are recomputed from done on every pass, so a retry after EINTR starts where the
    // copy stands.
    auto in = static_cast<off_t>(from_offset + done);
    auto out = static_cast<off_t>(to_offset + done);
    // Each call asks for at most 1 GiB of what is left.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, std::uint64_t{1} << 30));
    const ssize_t n = ::copy_file_range(fd_of(from.native_handle()), &in, fd_of(to.native_handle()), &out, want, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Not supported between these files (other file system, old kernel,
      // special files): copy the rest through memory.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
        // Bytes the kernel already copied stay; only the remainder goes through memory.
        return copy_range_buffered(from, from_offset + done, to, to_offset + done, length - done);
      }
      return last_error();
    }
    // No progress before length is reached means the source ended early, reported as io_error
    // rather than looping forever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::error_code same_file(const File& a, const File& b, bool& same) {
  struct stat sa {};
  struct stat sb {};
  if (::fstat(fd_of(a.native_handle()), &sa) != 0) return last_error();
  if (::fstat(fd_of(b.native_handle()), &sb) != 0) return last_error();
  // Two handles name the same file when device and inode both match, even through different paths
  // or links.
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return {};
}

// POSIX makes no text and binary difference on stdout, so nothing is needed.
void set_binary_stdout() {}

// rename replaces an existing target in one step when both lie on the same file system.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

}  // namespace zu::platform
