#include "zu/platform/mapped_view.h"

#include <windows.h>

namespace zu::platform {
namespace {

std::uint64_t allocation_granularity() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwAllocationGranularity;
}

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

}  // namespace

void MappedView::release() noexcept {
  if (base_ != nullptr) UnmapViewOfFile(base_);
  data_ = nullptr;
  base_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

MappedView MappedView::map(const File& file, std::uint64_t offset, std::size_t length, std::error_code& ec) {
  if (length == 0 || !file.is_open()) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  static const std::uint64_t granularity = allocation_granularity();
  const std::uint64_t start = offset - offset % granularity;
  const auto lead = static_cast<std::size_t>(offset - start);
  // A mapping object covering the whole file (size 0 means its current
  // size); the view keeps it alive, so the handle is closed at once.
  HANDLE mapping =
      CreateFileMappingW(reinterpret_cast<HANDLE>(file.native_handle()), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    ec = last_error();
    return {};
  }
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                             static_cast<DWORD>(start & 0xFFFFFFFFu), lead + length);
  const std::error_code view_error = base == nullptr ? last_error() : std::error_code{};
  CloseHandle(mapping);
  if (base == nullptr) {
    ec = view_error;
    return {};
  }
  ec.clear();
  MappedView view;
  view.base_ = base;
  view.mapped_ = lead + length;
  view.data_ = static_cast<const std::uint8_t*>(base) + lead;
  view.size_ = length;
  return view;
}

std::error_code mapped_read_fault() { return std::make_error_code(std::errc::io_error); }

// While a view exists Windows refuses to shrink the file
// (ERROR_USER_MAPPED_FILE), so the pages of a view stay backed.
std::error_code read_guarded(void (*work)(void* context), void* context) {
  work(context);
  return {};
}

}  // namespace zu::platform
