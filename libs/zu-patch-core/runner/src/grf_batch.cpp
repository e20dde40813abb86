#include "grf_batch.h"

#include <fmt/format.h>

#include <optional>

#include "zu/grf.h"
#include "zu/log.h"
#include "zu/platform/file.h"
#include "zu/platform/utf8_path.h"

namespace zu {

namespace {

// Failures that say nothing about the archive's bytes: the file could not be
// read, or it is a version this reader does not know. Such an archive is left
// where it is and the rewrite fails with that error.
bool parse_failure(const Error& error) {
  const std::string& outer = error.message();
  return !outer.starts_with("read GRF ") && !outer.starts_with("unsupported GRF version");
}

// "<name>.damaged", or "<name>.damaged.<n>" with the first n not taken: an
// earlier copy is evidence too and is never overwritten.
std::optional<std::filesystem::path> free_damaged_name(const std::filesystem::path& archive) {
  for (int n = 0; n < 1000; ++n) {
    auto name = archive;
    name += n == 0 ? std::string(".damaged") : fmt::format(".damaged.{}", n);
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(name, ec);
    if (status.type() == std::filesystem::file_type::not_found) return name;
  }
  return std::nullopt;
}

}  // namespace

Status set_aside_damaged_archive(const std::filesystem::path& archive) {
  std::error_code ec;
  if (!std::filesystem::exists(archive, ec)) return ok();
  const auto opened = open_archive(archive);
  if (opened.ok() || !parse_failure(opened.error())) return ok();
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

Status GrfBatch::add(const std::filesystem::path& archive, std::string entry_name, ByteView content,
                     std::optional<Bytes> owned) {
  if (!items_.empty() && archive != archive_) ZU_TRY(flush());
  archive_ = archive;
  if (owned) {
    owned_.push_back(std::move(*owned));
    content = owned_.back();
  }
  held_bytes_ += content.size();
  items_.push_back({std::move(entry_name), content});
  return ok();
}

Status GrfBatch::flush() {
  if (items_.empty()) return ok();
  std::vector<GrfNewEntry> entries;
  entries.reserve(items_.size());
  for (const auto& item : items_) entries.push_back({item.name, item.content});
  Status status = ok();
  if (options_.repair) status = set_aside_damaged_archive(archive_);
  if (status.ok()) status = update_entries(archive_, entries, options_.atomic).status;
  if (status.ok() && !options_.atomic) compact_if_worthwhile(archive_);
  items_.clear();
  owned_.clear();
  held_bytes_ = 0;
  return status;
}

}  // namespace zu
