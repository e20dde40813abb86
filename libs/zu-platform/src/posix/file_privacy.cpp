/*
 * Checks whether a file's group or other read bits are set, and writes new owner-only files in one
 * step, creating them with O_EXCL and O_NOFOLLOW so an existing file or link is never reused.
 */
#include "zu/platform/file_privacy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zu::platform {

std::error_code readable_by_others(const std::filesystem::path& path, bool& readable) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {errno, std::generic_category()};
  readable = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
  return {};
}

std::error_code write_private_file_new(const std::filesystem::path& path, std::string_view bytes) {
  // The file holds no more than owner read and write permission from the moment it is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec;
  // The umask can only remove bits; set the mode explicitly all the same.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) ec = {errno, std::generic_category()};
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (!ec && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = {errno, std::generic_category()};
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // fsync before close so a reported success means the bytes reached storage.
  if (!ec && ::fsync(fd) != 0) ec = {errno, std::generic_category()};
  // A close failure is reported only when nothing failed before.
  if (::close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
  if (ec) ::unlink(path.c_str());  // a partial key file is worse than none
  return ec;
}

}  // namespace zu::platform
