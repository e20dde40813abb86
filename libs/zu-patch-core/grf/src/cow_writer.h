// The copy-on-write update of an existing archive, with its writes to the
// archive file behind a small interface: a test wraps them to make any one
// fail, or to stop there as a crash would, and checks what the file holds.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#include "zu/error.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/platform/file.h"

namespace zu {

// Every change an update makes to an archive file, in the order it makes
// them: cut the tail, write entries, table and trailer, flush, write the
// header's table offset and count, flush.
class GrfFileOps {
 public:
  GrfFileOps() = default;
  virtual ~GrfFileOps() = default;
  GrfFileOps(const GrfFileOps&) = delete;
  GrfFileOps& operator=(const GrfFileOps&) = delete;

  virtual std::error_code write_at(std::uint64_t offset, ByteView bytes) = 0;
  virtual std::error_code flush() = 0;
  virtual std::error_code truncate(std::uint64_t size) = 0;
};

// The operations on the file itself.
class PlainGrfFileOps : public GrfFileOps {
 public:
  explicit PlainGrfFileOps(platform::File& file) : file_(file) {}
  std::error_code write_at(std::uint64_t offset, ByteView bytes) override {
    return file_.write_all_at(offset, std::as_bytes(bytes));
  }
  std::error_code flush() override { return file_.flush(); }
  std::error_code truncate(std::uint64_t size) override { return file_.truncate(size); }

 private:
  platform::File& file_;
};

using GrfFileOpsFactory = std::function<std::unique_ptr<GrfFileOps>(platform::File&)>;

// update_made_entries() with the copy-on-write writes going through the
// operations `wrap` makes for the archive file.
GrfPutResult update_made_entries_with(const std::filesystem::path& archive, std::vector<Result<GrfEntry>> made,
                                      bool atomic, const GrfFileOpsFactory& wrap);

}  // namespace zu
