#include "zu/platform/page_buffer.h"

#include <windows.h>

#include <cstring>

#include "wide.h"

namespace zu::platform {

void PageBuffer::release() noexcept {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  capacity_ = mapped_ = 0;
}

// Committed pages are zero-filled on first touch. Large pages would need a
// privilege that players do not have, so ordinary pages are used.
std::error_code PageBuffer::reserve(std::size_t size) {
  if (size <= capacity_) return {};
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::size_t granularity = info.dwAllocationGranularity;
  if (size > SIZE_MAX - granularity) return std::make_error_code(std::errc::not_enough_memory);
  const std::size_t mapped = (size + granularity - 1) / granularity * granularity;
  void* fresh = VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (fresh == nullptr) return win32::last_error();
  if (data_ != nullptr) {
    std::memcpy(fresh, data_, capacity_);
    VirtualFree(data_, 0, MEM_RELEASE);
  }
  data_ = static_cast<std::uint8_t*>(fresh);
  mapped_ = mapped;
  capacity_ = mapped;
  return {};
}

}  // namespace zu::platform
