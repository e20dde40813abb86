// Read-only views of a file mapped into memory, for hashing large files and
// archives without copying every byte through a read buffer.
//
// A mapped file that another process shrinks while it is read would end this
// process on POSIX (SIGBUS on the first page past the new end). Reads of a
// view therefore go through read_guarded(), which turns that fault into an
// error for the one reading thread. Windows refuses to shrink a file while a
// view of it exists, so there the guard only runs the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "zu/platform/file.h"

namespace zu::platform {

class MappedView {
 public:
  MappedView() = default;
  ~MappedView();
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  // Maps `length` bytes of `file` (open for reading) from `offset`; the file
  // may be closed afterwards. A length of zero, or a system that cannot map
  // this file, gives an error: callers then read the file instead.
  static MappedView map(const File& file, std::uint64_t offset, std::size_t length, std::error_code& ec);

  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  [[nodiscard]] bool is_mapped() const { return data_ != nullptr; }

 private:
  void release() noexcept;

  const std::uint8_t* data_ = nullptr;  // the first asked-for byte
  void* base_ = nullptr;                // the start of the mapping (page aligned)
  std::size_t size_ = 0;                // bytes asked for
  std::size_t mapped_ = 0;              // bytes mapped from base_
};

// The error read_guarded() returns when a mapped page could not be read
// because the file became shorter (or the disk failed) while mapped.
std::error_code mapped_read_fault();

// Runs `work(context)` on this thread. A fault on a mapped page inside it
// ends `work` at once and gives mapped_read_fault(); other faults are not
// touched. `work` must be plain code that owns nothing needing clean-up (it
// is abandoned mid-way after a fault): hash bytes into state that belongs
// to the caller, nothing more. Each thread has its own guard; `work` must
// not call read_guarded() itself.
std::error_code read_guarded(void (*work)(void* context), void* context);

}  // namespace zu::platform
