// Downloads that survive an interruption: the partial body stays in the work
// folder with a side file naming its source and validator, and the next
// attempt asks only for the rest.
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>

#include "download_log.h"
#include "download_rules.h"
#include "partial_record.h"
#include "zu/build_config.h"
#include "zu/log.h"
#include "zu/platform/file.h"
#include "zu/platform/file_system.h"
#include "zu/platform/private_folder.h"
#include "zu/platform/unique_file.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  platform::file_system::remove(path, ignored);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Writes a small file through a new file and a rename, so a link planted
// under its name is replaced, never written through. False on any failure.
bool write_small_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  auto made = platform::create_unique_file(path.parent_path(), platform::path_to_utf8(path.filename()), ".tmp", ec);
  if (ec) return false;
  ec = made.file.write_all(std::as_bytes(std::span(text)));
  if (!ec) ec = made.file.close();
  if (!ec) ec = platform::replace_file(made.path, path);
  if (ec) remove_quietly(made.path);
  return !ec;
}

// The partial body a new attempt may continue, held open: it was checked as
// it is now, and the same file is written on.
struct Partial {
  platform::File file;
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string validator;
};

// The kept partial, or none; an unusable one is deleted with its side file.
// The side file names the body's file, which is looked for only beside the
// destination, opened without following a link, and taken only as a plain
// file of the current user with a single name: a record planted to make the
// download write through a link, or into a file of someone else, is
// discarded.
std::optional<Partial> usable_partial(std::string_view url, const std::filesystem::path& destination,
                                      std::optional<std::uint64_t> expected_size, std::uint64_t max_bytes) {
  const auto side = download_record_path(destination);
  const auto text = read_small_file(side);
  const auto record = text ? detail::parse_partial_record(*text) : std::nullopt;
  if (!record) {
    remove_quietly(side);
    return std::nullopt;
  }
  Partial partial;
  partial.path = destination.parent_path() / platform::path_from_utf8(record->file);
  // Another launcher version may have kept it under other rules, another URL
  // names other content, and more bytes than the file can hold are wrong.
  bool usable = record->launcher_version == launcher_version() && record->url == url;
  std::error_code ec;
  if (usable) partial.file = platform::File::open(partial.path, platform::OpenMode::read_write_no_link, ec);
  bool own = false;
  usable = usable && !ec && !platform::is_own_plain_file(partial.file, own) && own;
  usable = usable && !partial.file.size(partial.size) && partial.size > 0 && partial.size <= max_bytes &&
           (!expected_size || partial.size <= *expected_size);
  if (!usable) {
    (void)partial.file.close();
    remove_quietly(partial.path);  // a link itself, never what it names
    remove_quietly(side);
    return std::nullopt;
  }
  partial.validator = record->validator;
  return partial;
}

// Writes one response into the partial file: from byte zero for a whole
// body, after the kept bytes for the rest of one.
class PartialWriter final : public ResponseReceiver {
 public:
  PartialWriter(std::string_view url, const std::filesystem::path& destination, const DownloadProgress& progress,
                std::uint64_t max_bytes, std::optional<std::uint64_t> expected_size, std::optional<Partial> partial)
      : url_(url),
        destination_(destination),
        side_(download_record_path(destination)),
        progress_(progress),
        max_bytes_(max_bytes),
        expected_size_(expected_size) {
    if (partial) {
      offset_ = partial->size;
      temp_ = std::move(partial->path);
      file_ = std::move(partial->file);
    }
  }

  void on_header(std::string_view name, std::string_view value) override {
    if (equal_ignoring_case(name, "etag")) etag_ = value;
    if (equal_ignoring_case(name, "last-modified")) last_modified_ = value;
    if (equal_ignoring_case(name, "content-range")) content_range_ = value;
  }

  Status on_response(long status, std::optional<std::uint64_t> length) override {
    if (status >= 400 && status <= 599) {
      // 416: the kept bytes do not fit the file the server has now.
      if (status == 416 && offset_ > 0) restart_ = true;
      return own(Error(fmt::format("server answered HTTP {} for {}", status, url_)).context("http status"), restart_);
    }
    std::uint64_t start = 0;
    if (status == 206) {
      const auto range = detail::parse_content_range(content_range_);
      if (offset_ == 0 || !detail::is_rest_of_file(range, offset_, length, expected_size_)) {
        restart_ = offset_ > 0;
        return own(Error(fmt::format("wrong Content-Range \"{}\" for the bytes from {}", content_range_, offset_))
                       .context("http status"),
                   true);
      }
      start = offset_;
      total_ = range->complete;
    } else {
      total_ = length;  // the whole body: ranges ignored, or the file changed
    }
    if (total_ && *total_ > max_bytes_) return own(too_large(*total_), true);
    if (destination_.has_parent_path()) {
      std::error_code ec;
      platform::file_system::create_directories(destination_.parent_path(), ec);
      if (ec) return own(Error(ec.message()), false);
    }
    std::error_code ec;
    if (file_.is_open()) {
      // The kept partial, checked when it was opened: continued, or
      // rewritten from byte zero for a whole body.
      ec = file_.truncate(start);
    } else {
      auto made = platform::create_unique_file(destination_.parent_path(), download_temp_stem(destination_),
                                               download_temp_suffix, ec);
      file_ = std::move(made.file);
      temp_ = std::move(made.path);
    }
    if (ec) return own(Error(ec.message()).context("crear temporal"), true);
    position_ = start;
    remember_source();
    if (!progress_(position_, total_)) return download_cancelled();
    return ok();
  }

  Status on_body(ByteView chunk) override {
    // The piece that passes the limit is not written.
    if (chunk.size() > max_bytes_ - position_) return own(too_large(position_ + chunk.size()), true);
    if (auto ec = file_.write_all_at(position_, std::as_bytes(chunk))) {
      return own(Error(ec.message()).context("escribir temporal"), true);
    }
    position_ += chunk.size();
    if (!progress_(position_, total_)) return download_cancelled();
    return ok();
  }

  // After a complete response: checks the length, then renames the body
  // over the destination and forgets the partial's record.
  Status finish() {
    if (total_ && position_ != *total_) {
      restart_ = offset_ > 0;
      return own(Error(fmt::format("body ended at byte {} of {}", position_, *total_)).context("leer cuerpo"), true);
    }
    (void)file_.flush();  // a failed flush is not an error of the download
    (void)file_.close();
    if (auto ec = platform::replace_file(temp_, destination_)) {
      return own(Error(ec.message()).context("atomic rename"), false);
    }
    remove_quietly(side_);
    return ok();
  }

  // After a failed response: a transfer cut off or cancelled keeps its bytes
  // for the next attempt when the server named a validator; bytes this
  // writer found wrong, or that nothing could guard, are deleted.
  void fail() {
    (void)file_.close();
    if (discard_ || (file_opened_ && !resumable_)) {
      if (!temp_.empty()) remove_quietly(temp_);
      remove_quietly(side_);
    }
  }

  // Whether the kept bytes proved wrong for this file and a request from
  // byte zero should follow.
  [[nodiscard]] bool must_restart() const { return restart_; }

 private:
  static Error too_large(std::uint64_t bytes) {
    return Error(fmt::format("archivo demasiado grande ({} bytes)", bytes));
  }

  Error own(Error error, bool discard) {
    discard_ = discard_ || discard;
    return error;
  }

  // Writes the side file before any body byte, so even a killed process
  // leaves a partial that the next run can check and continue.
  void remember_source() {
    file_opened_ = true;
    const auto validator = detail::if_range_validator(etag_, last_modified_);
    resumable_ = validator.has_value() && validator->find_first_of("\r\n") == std::string::npos;
    if (!resumable_) {
      remove_quietly(side_);
      return;
    }
    resumable_ =
        write_small_file(side_, detail::format_partial_record({std::string(launcher_version()), std::string(url_),
                                                               *validator, platform::path_to_utf8(temp_.filename())}));
  }

  std::string_view url_;
  const std::filesystem::path& destination_;
  std::filesystem::path temp_;
  std::filesystem::path side_;
  const DownloadProgress& progress_;
  std::uint64_t max_bytes_;
  std::optional<std::uint64_t> expected_size_;
  std::uint64_t offset_ = 0;
  std::string etag_, last_modified_, content_range_;
  std::optional<std::uint64_t> total_;
  std::uint64_t position_ = 0;
  platform::File file_;
  bool file_opened_ = false;
  bool resumable_ = false;
  bool discard_ = false;
  bool restart_ = false;
};

}  // namespace

std::filesystem::path download_record_path(const std::filesystem::path& destination) {
  std::filesystem::path side = destination;
  side.replace_extension("zupatcher_download_part");
  return side;
}

namespace detail {

Status resumable_attempt(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                         const DownloadProgress& progress, std::uint64_t max_bytes,
                         std::optional<std::uint64_t> expected_size) {
  // A second pass only after the kept bytes proved wrong: at most one
  // restart from zero per attempt.
  for (int pass = 1;; ++pass) {
    auto partial = usable_partial(url, destination, expected_size, max_bytes);
    std::vector<std::string> headers;
    if (partial) {
      headers.push_back(fmt::format("Range: bytes={}-", partial->size));
      headers.push_back("If-Range: " + partial->validator);
    }
    PartialWriter writer(url, destination, progress, max_bytes, expected_size, std::move(partial));
    auto streamed = client.stream(url, writer, {.request = "http request", .body = "leer cuerpo"}, headers);
    if (streamed.ok()) streamed = writer.finish();
    if (streamed.ok()) return ok();
    writer.fail();
    if (!writer.must_restart() || pass == 2) return streamed;
    log::get(download_log_target)->warn("descarga reanudada descartada, desde cero: {}", streamed.error().render());
  }
}

Status download_resumable_with(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                               const DownloadProgress& progress, std::optional<std::uint64_t> expected_size,
                               const DownloadRules& rules) {
  ZU_TRY(require_https(url));
  // A file of known size is refused as soon as more arrives than it holds.
  const std::uint64_t cap = expected_size ? std::min(rules.max_bytes, *expected_size) : rules.max_bytes;
  return with_retries(rules, [&] { return resumable_attempt(client, url, destination, progress, cap, expected_size); });
}

}  // namespace detail

Status download_file_resumable(HttpClient& client, std::string_view url, const std::filesystem::path& destination,
                               const DownloadProgress& progress, std::optional<std::uint64_t> expected_size) {
  return detail::download_resumable_with(client, url, destination, progress, expected_size, {});
}

}  // namespace zu
