#include "damaged_archive.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "zu/grf.h"
#include "zu/log.h"
#include "zu/platform/file.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

// "<name>.damaged", or "<name>.damaged.<n>" with the first n not taken: an
// earlier copy is evidence too and is never overwritten.
std::optional<std::filesystem::path> free_damaged_name(const std::filesystem::path& archive) {
  for (int n = 0; n < 1000; ++n) {
    auto name = archive;
    name += n == 0 ? std::string(".damaged") : fmt::format(".damaged.{}", n);
    std::error_code ec;
    const auto status = platform::file_system::symlink_status(name, ec);
    if (status.type() == std::filesystem::file_type::not_found) return name;
  }
  return std::nullopt;
}

}  // namespace

Status set_aside_damaged_archive(const std::filesystem::path& archive) {
  std::error_code ec;
  if (!platform::file_system::exists(archive, ec)) return ok();
  const auto opened = open_archive(archive);
  // Only the bytes failing to parse make it damaged: an I/O error or an
  // unknown version says nothing about them.
  if (opened.ok() || opened.error().kind() != ErrorKind::damaged_archive) return ok();
  const auto damaged = free_damaged_name(archive);
  if (!damaged) {
    return Error("no free name for the damaged copy")
        .context(fmt::format("set aside damaged archive {}", platform::path_to_utf8(archive)));
  }
  if (auto rename_ec = platform::replace_file(archive, *damaged)) {
    return Error(rename_ec.message())
        .context(fmt::format("set aside damaged archive {}", platform::path_to_utf8(archive)));
  }
  log::get("zu_patch_core::patch_runner")
      ->warn("archivo GRF dañado apartado como {}", platform::path_to_utf8(*damaged));
  return ok();
}

}  // namespace zu
