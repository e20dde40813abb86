// Reads table records from the decompressed table as it arrives, so the
// whole table never has to be held at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "zu/error.h"
#include "zu/grf.h"

namespace zu {

class GrfTableParser {
 public:
  // Entries must lie within [0, table_offset) and inside the file.
  GrfTableParser(std::uint64_t table_offset, std::uint64_t file_size)
      : table_offset_(table_offset), file_size_(file_size) {}

  // Takes the next decompressed bytes. After the first bad record the rest
  // is ignored (the stream is still inflated to its end, so a broken stream
  // is reported before a bad record, as when the table is inflated first).
  void feed(ByteView bytes);

  // The end of the table: fewer than 4 bytes may remain. Returns the entries
  // by normalised name, or the first record's error.
  Result<std::map<std::string, GrfEntry>> finish();

 private:
  // Parses one record at pending_[pos_]; false when it is not complete yet.
  bool parse_one();
  void fail(Error error);

  std::uint64_t table_offset_;
  std::uint64_t file_size_;
  Bytes pending_;
  std::size_t pos_ = 0;
  std::map<std::string, GrfEntry> entries_;
  std::optional<Error> error_;
};

// The message of the first invalid UTF-8 sequence in `text`, or nullopt.
std::optional<std::string> utf8_error(std::string_view text);

}  // namespace zu
