// The per-user folders' safety: the work folder closed to other users, and
// the records of a data folder that moved carried over.
#include <fmt/format.h>

#include <array>
#include <string_view>

#include "zu/file_io.h"
#include "zu/platform/private_folder.h"
#include "zu/platform/utf8_path.h"
#include "zu/state.h"

namespace zu {
namespace {

// "zupatcher" / server_id below the base.
constexpr std::size_t work_dir_own_components = 2;

// The records move_former_records carries over, each moved independently.
constexpr std::array<std::string_view, 2> record_names = {"state.json", "launcher.json"};

Status move_record(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // symlink_status means a link at the destination counts as present. Any existing entry there
  // keeps the destination and moves nothing.
  if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found) return ok();
  // A missing source, a folder or a link at the source is skipped as success.
  if (std::filesystem::symlink_status(from, ec).type() != std::filesystem::file_type::regular) return ok();
  ZU_TRY_ASSIGN(const std::string text, read_file_text(from));
  std::filesystem::create_directories(to.parent_path(), ec);
  if (ec) return Error(ec.message());
  // The new copy is fully written before the old one is removed. A failure in between leaves both
  // copies, and a later run skips the record because the destination exists.
  ZU_TRY(write_file_atomically(to, text));
  std::filesystem::remove(from, ec);
  if (ec) return Error(ec.message());
  return ok();
}

}  // namespace

Status prepare_work_dir(const std::filesystem::path& work_dir) {
  // An empty result means success. Otherwise it carries the refused component and the reason.
  const auto refused = platform::make_private_folder(work_dir, work_dir_own_components);
  if (!refused) return ok();
  return Error(fmt::format("unsafe work folder {}: {} {}", platform::path_to_utf8(work_dir),
                           platform::path_to_utf8(refused->component), refused->reason));
}

Status move_former_records(const std::filesystem::path& former_dir, const std::filesystem::path& data_dir) {
  std::error_code ec;
  // With an error_code, equivalent returns false when either folder is missing, so the loop still
  // runs.
  if (std::filesystem::equivalent(former_dir, data_dir, ec)) return ok();
  for (const auto name : record_names) {
    const auto from = former_dir / name;
    // The first failing record stops the loop, and records moved before it stay moved.
    ZU_TRY(move_record(from, data_dir / name)
               .context(fmt::format("move {} to {}", platform::path_to_utf8(from), platform::path_to_utf8(data_dir))));
  }
  return ok();
}

}  // namespace zu
