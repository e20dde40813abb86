#include "zu/platform/file_privacy.h"

#include <sys/stat.h>

#include <cerrno>

namespace zu::platform {

std::error_code readable_by_others(const std::filesystem::path& path, bool& readable) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {errno, std::generic_category()};
  readable = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
  return {};
}

}  // namespace zu::platform
