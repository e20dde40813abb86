/*
 * Reads and writes whole small files through the platform File wrapper. The write goes to a
 * uniquely named temporary file beside the target, and that file replaces the target only after
 * write, flush and close all succeed.
 */
#include "zu/file_io.h"

#include <span>

#include "zu/platform/file.h"
#include "zu/platform/file_system.h"
#include "zu/platform/unique_file.h"
#include "zu/platform/utf8_path.h"

namespace zu {

Result<std::string> read_file_text(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return Error(ec.message());
  std::uint64_t size = 0;
  if (auto size_ec = file.size(size)) return Error(size_ec.message());
  // Sized from the reported length and then shrunk to the bytes actually read, since read_at stops
  // early at end of file.
  std::string text(size, '\0');
  std::size_t got = 0;
  if (auto read_ec = file.read_at(0, std::as_writable_bytes(std::span(text)), got)) return Error(read_ec.message());
  text.resize(got);
  return text;
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  // A new file under a name nobody can guess: two processes saving the same
  // record never share it, and nothing planted beside the record is written
  // through.
  std::error_code ec;
  auto made = platform::create_unique_file(path.parent_path(), platform::path_to_utf8(path.filename()), ".tmp", ec);
  if (ec) return Error(ec.message());
  auto& file = made.file;
  const auto& tmp = made.path;
  // Closes the handle, then removes the temporary file. Errors from both steps are discarded, so
  // the reported message is the first failure.
  auto fail = [&](std::error_code cause) -> Status {
    (void)file.close();
    std::error_code ignored;
    platform::file_system::remove(tmp, ignored);
    return Error(cause.message());
  };
  if (auto write_ec = file.write_all(std::as_bytes(std::span(content)))) return fail(write_ec);
  if (auto flush_ec = file.flush()) return fail(flush_ec);
  if (auto close_ec = file.close()) return fail(close_ec);
  // Renaming last means the target only ever holds the old content or the complete new content.
  if (auto rename_ec = platform::replace_file(tmp, path)) return fail(rename_ec);
  return ok();
}

}  // namespace zu
