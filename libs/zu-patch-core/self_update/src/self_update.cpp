#include "zu/self_update.h"

#include <string>
#include <system_error>

#include "zu/download.h"
#include "zu/file_io.h"
#include "zu/hash.h"
#include "zu/log.h"
#include "zu/paths.h"
#include "zu/platform/file.h"
#include "zu/platform/file_system.h"

namespace zu {

namespace fs = std::filesystem;

namespace {

// The download is written with the default mode; on POSIX it would not be
// startable without the running executable's permission bits. On Windows
// only the read-only flag exists and this changes nothing of note.
void copy_permissions(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const auto status = platform::file_system::status(from, ec);
  if (!ec) fs::permissions(to, status.permissions(), fs::perm_options::replace, ec);
  if (ec) {
    zu::log::get("zu_patch_core::self_update")->warn("permisos del launcher nuevo: {}", ec.message());
  }
}

}  // namespace

Result<fs::path> self_update(HttpClient& client, std::string_view base_url, const PatcherRelease& release,
                             const fs::path& executable, ProgressSink& sink, const FileMover& move) {
  const FileMover rename = move ? move : FileMover(&platform::replace_file);
  const std::string url = join_url(base_url, release.url);
  const fs::path fresh = new_executable_path(executable);
  const fs::path old = old_executable_path(executable);

  ZU_TRY(download_file(client, url, fresh, progress_of(sink)));

  auto content = read_file_text(fresh);
  if (!content.ok()) return std::move(content).error().context("leer launcher descargado");
  if (auto verified = verify_hash(as_bytes(*content), release.hash); !verified.ok()) {
    std::error_code ignored;
    platform::file_system::remove(fresh, ignored);
    return std::move(verified).error().context("hash del launcher descargado no coincide");
  }
  content = std::string();  // up to the download limit: not kept through the swap
  copy_permissions(executable, fresh);

  remove_self_update_leftover(executable);
  // A copy of the running launcher stays aside first, to go back to; where
  // the system lets a running program's file be replaced, one rename then
  // swaps the new one in and the launcher's path never stands empty, even
  // when the process ends half-way.
  std::error_code copy_ec;
  platform::file_system::copy_file_over(executable, old, copy_ec);
  if (copy_ec) return Error(copy_ec.message()).context("apartar launcher actual");
  if (!rename(fresh, executable)) return executable;
  // Windows refuses to replace the file of a running program but lets it be
  // renamed: it is moved aside, over its copy, for the instant until the new
  // one takes its place.
  if (const auto ec = rename(executable, old)) return Error(ec.message()).context("apartar launcher actual");
  if (const auto ec = rename(fresh, executable)) {
    // The running launcher must not go missing: put it back (nothing more
    // can be done if that fails too).
    (void)rename(old, executable);
    return Error(ec.message()).context("colocar launcher nuevo");
  }
  return executable;
}

}  // namespace zu
