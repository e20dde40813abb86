/*
 * Parses the decompressed GRF table as it arrives: feed() appends bytes to pending_ and calls
 * parse_one() until a record is incomplete, then drops the consumed prefix. finish() checks what
 * is left and hands over the entries. Each record is a 4-byte name length, the name, then a tail
 * holding sizes, flags and offset. fail() keeps the first error and empties the buffer, so later
 * feeds are ignored.
 */
#include "table_parser.h"

#include <fmt/format.h>

#include "layout.h"
#include "zu/platform/utf8.h"

namespace zu {

// Index i is a byte offset. A sequence cut off by the end of the text is reported as incomplete
// rather than invalid.
std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const platform::Utf8Char c = platform::decode_utf8_at(text, i);
    if (c.truncated) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    if (!c.valid) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", c.length, i);
    i += c.length;
  }
  return std::nullopt;
}

void GrfTableParser::feed(ByteView bytes) {
  if (error_) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  while (!error_ && parse_one()) {
  }
  // Only the unfinished record stays buffered. Example: 10 bytes fed with one 7-byte record parsed
  // leaves 3 bytes at pending_[0].
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = 0;
}

Result<std::map<std::string, GrfEntry>> GrfTableParser::finish() {
  // A bad record is reported in place of any truncation.
  if (error_) return *error_;
  // Up to three stray bytes after the last record are accepted.
  if (pending_.size() - pos_ >= 4) return Error("truncated GRF table entry");
  return std::move(entries_);
}

void GrfTableParser::fail(Error error) {
  error_ = std::move(error);
  pending_.clear();
  pos_ = 0;
}

bool GrfTableParser::parse_one() {
  const std::uint64_t remaining = pending_.size() - pos_;
  if (remaining < 4) return false;
  const std::uint8_t* record = pending_.data() + pos_;
  const std::uint64_t name_length = grf_layout::load_u32(record);
  // This is a 64-bit sum, so a huge name length cannot wrap. Such a record only waits for more
  // bytes, and finish() then reports it as truncated.
  const std::uint64_t record_size = 4 + name_length + grf_layout::record_tail_size;
  if (remaining < record_size) return false;  // wait for more; finish() reports a record cut short
  pos_ += record_size;

  const std::string_view stored_name(reinterpret_cast<const char*>(record + 4), name_length);
  if (auto message = utf8_error(stored_name)) {
    fail(Error(*message));
    return false;
  }
  const std::uint8_t* tail = record + 4 + name_length;
  GrfEntry entry;
  entry.compressed_size = grf_layout::load_u32(tail);
  entry.aligned_size = grf_layout::load_u32(tail + 4);
  entry.real_size = grf_layout::load_u32(tail + 8);
  entry.flags = tail[12];
  entry.offset = grf_layout::load_u32(tail + 13);

  // Placeholders and records that are not files are skipped unchecked.
  if ((entry.flags & grf_flag_file) == 0 || (entry.compressed_size == 0 && entry.real_size == 0)) return true;

  // 64-bit sums: 32-bit fields cannot overflow them.
  if (std::uint64_t{entry.offset} + entry.aligned_size > table_offset_ ||
      std::uint64_t{entry.offset} + entry.compressed_size > file_size_) {
    fail(Error(fmt::format("GRF entry {} data out of bounds", stored_name)));
    return false;
  }
  // Normalised only after the bounds check; the error message shows the stored name.
  entry.name = normalize_entry_name(stored_name);
  auto key = entry.name;
  entries_.insert_or_assign(std::move(key), std::move(entry));  // a later record replaces an earlier one
  return true;
}

}  // namespace zu
