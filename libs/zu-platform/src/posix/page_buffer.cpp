/*
 * Keeps one growable block of anonymous read-write memory. reserve maps the block on first use and
 * grows it later, with mremap where the system has it, or otherwise by mapping anew and copying.
 * release unmaps the block. Sizes are rounded up to the page size, or to 2 MiB once they reach 2
 * MiB, and the block is advised to use huge pages. mapped_ holds the mapping length that munmap
 * and mremap need, and capacity_ holds the usable bytes.
 */
#include "zu/platform/page_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zu::platform {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Rounds up to a multiple: round_up(5000, 4096) is 9095 / 4096 * 4096 = 8192.
std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::error_code last_error() { return {errno, std::generic_category()}; }

std::size_t alignment_for(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Blocks of 2 MiB or more are aligned and rounded to 2 MiB so huge pages can back them; smaller
  // ones use the system page.
  return size >= huge_page ? huge_page : page;
}

void advise_huge_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the buffer works the same, more slowly.
  static_cast<void>(madvise(p, n, MADV_HUGEPAGE));
#endif
}

// Anonymous pages of `size` bytes (a multiple of `align`) starting on an
// `align` boundary, so that huge pages can back all of them.
std::uint8_t* map_aligned(std::size_t size, std::size_t align, std::error_code& ec) {
  // Maps one extra alignment so that an aligned start with size bytes after it lies inside; the
  // unused head and tail are unmapped below.
  const std::size_t span = size + align;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    ec = last_error();
    return nullptr;
  }
  auto* base = static_cast<std::uint8_t*>(raw);
  const auto address = reinterpret_cast<std::uintptr_t>(base);
  auto* aligned = base + (round_up(address, align) - address);
  if (aligned > base) munmap(base, static_cast<std::size_t>(aligned - base));
  const std::size_t tail = static_cast<std::size_t>(base + span - (aligned + size));
  if (tail > 0) munmap(aligned + size, tail);
  advise_huge_pages(aligned, size);
  ec.clear();
  return aligned;
}

}  // namespace

void PageBuffer::release() noexcept {
  if (data_ != nullptr) munmap(data_, mapped_);
  data_ = nullptr;
  capacity_ = mapped_ = 0;
}

std::error_code PageBuffer::reserve(std::size_t size) {
  if (size <= capacity_) return {};
  const std::size_t align = alignment_for(size);
  // Rounding and map_aligned together add less than 2 * align to size, so refusing larger sizes
  // keeps those sums from wrapping.
  if (size > SIZE_MAX - 2 * align) return std::make_error_code(std::errc::not_enough_memory);
  const std::size_t mapped = round_up(size, align);
  std::error_code ec;
  if (data_ == nullptr) {
    data_ = map_aligned(mapped, align, ec);
    if (ec) return ec;
  } else {
#ifdef MREMAP_MAYMOVE
    // The kernel moves the pages instead of copying the bytes.
    void* moved = mremap(data_, mapped_, mapped, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return last_error();
    data_ = static_cast<std::uint8_t*>(moved);
    advise_huge_pages(data_, mapped);
#else
    std::uint8_t* fresh = map_aligned(mapped, align, ec);
    if (ec) return ec;
    std::memcpy(fresh, data_, capacity_);
    munmap(data_, mapped_);
    data_ = fresh;
#endif
  }
  // Capacity becomes the rounded size: reserve(3 MiB) leaves 4 MiB usable, and a later reserve of
  // up to 4 MiB does nothing.
  mapped_ = mapped;
  capacity_ = mapped;
  return {};
}

}  // namespace zu::platform
