// Large byte buffers taken from the system in whole pages, for data that is
// written once and kept whole (a decompressed bundle blob). Where the system
// offers huge pages they are requested: filling hundreds of MiB then costs a
// few hundred page faults instead of tens of thousands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

namespace zu::platform {

class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Makes room for `size` bytes, keeping the bytes held so far (the buffer
  // may move). Bytes beyond the old size are zero. Never shrinks.
  std::error_code reserve(std::size_t size);

  [[nodiscard]] std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  void release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;  // bytes usable
  std::size_t mapped_ = 0;    // bytes taken from the system
};

}  // namespace zu::platform
