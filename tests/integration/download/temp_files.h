// The temporary files of downloads beside a destination: their names are
// random, so tests find them by their suffix.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "zu/download.h"

namespace zu::test {

inline std::vector<std::filesystem::path> download_temp_files(const std::filesystem::path& destination) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  const auto folder = destination.parent_path().empty() ? std::filesystem::path(".") : destination.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(download_temp_suffix)) found.push_back(entry.path());
  }
  return found;
}

inline bool has_download_temp_file(const std::filesystem::path& destination) {
  return !download_temp_files(destination).empty();
}

}  // namespace zu::test
