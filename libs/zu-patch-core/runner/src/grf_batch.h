// Consecutive GRF items bound for the same archive, applied in one rewrite
// whose result is byte-identical to putting them one by one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zu/error.h"
#include "zu/hash.h"
#include "zu/runner.h"

namespace zu {

class GrfBatch {
 public:
  explicit GrfBatch(GrfWriteOptions options) : options_(options) {}

  // Adds an item; when it goes to another archive than the items held, those
  // are written first. `content` must stay valid until the next flush unless
  // `owned` holds it.
  Status add(const std::filesystem::path& archive, std::string entry_name, ByteView content,
             std::optional<Bytes> owned = std::nullopt);

  // Writes the held items. If one fails, those before it are written and its
  // error is returned.
  Status flush();

  [[nodiscard]] std::size_t held_bytes() const { return held_bytes_; }

 private:
  struct Item {
    std::string name;
    ByteView content;
  };

  GrfWriteOptions options_;
  std::filesystem::path archive_;
  std::vector<Item> items_;
  std::vector<Bytes> owned_;
  std::size_t held_bytes_ = 0;
};

// In a repair, an archive that exists but can no longer be parsed is moved
// aside as "<name>.damaged" (or "<name>.damaged.<n>" when that is taken) so a
// new one can receive the delivered entries. An archive that cannot be read
// or has an unknown version stays where it is.
Status set_aside_damaged_archive(const std::filesystem::path& archive);

}  // namespace zu
