// The open archive file behind a GrfArchive.
#pragma once

#include <filesystem>

#include "zu/error.h"
#include "zu/grf.h"
#include "zu/platform/file.h"

namespace zu {

struct GrfSource {
  platform::File file;
  std::filesystem::path path;
  std::uint64_t size = 0;          // when it was opened; every entry lies inside it
  std::uint32_t table_offset = 0;  // the header's
  // Where the table's zlib stream ends. The trailer follows it in every
  // archive this writer made; bytes after the trailer (an update cut short
  // before it switched the header) belong to no archive.
  std::uint64_t table_end = 0;

  // Reads exactly `out.size()` bytes at `offset`. An I/O error is given the
  // reader's context "read GRF {path}".
  [[nodiscard]] Status read(std::uint64_t offset, std::span<std::uint8_t> out) const;
};

// "read GRF {path}" over the I/O error.
Error grf_read_error(const std::filesystem::path& path, const std::error_code& ec);

}  // namespace zu
