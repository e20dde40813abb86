#include "stage_budget.h"

namespace zu::stage_budget {
namespace {

std::uint64_t sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// a + b + c <= budget, with no sum wrapping.
bool fit(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t budget) {
  return a <= budget && b <= budget - a && c <= budget - a - b;
}

// The shortest content a zlib stream (six bytes of framing) can shrink.
constexpr std::uint64_t shortest_compressed = 7;

}  // namespace

std::uint64_t compress_room(std::uint64_t size) {
  if (size < shortest_compressed) return 0;
  return sum(size - 1, size - 2);
}

bool may_hold(std::uint64_t held, std::uint64_t size, std::uint64_t budget) {
  return fit(held, size, compress_room(size), budget);
}

bool round_takes(std::uint64_t round, std::uint64_t size, std::uint64_t largest_room, std::uint64_t budget) {
  if (round == 0) return true;
  return fit(round, size, largest_room, budget);
}

std::uint64_t held_floor(std::uint64_t budget, std::uint64_t largest) {
  const std::uint64_t entry = sum(largest, compress_room(largest));
  return budget > entry ? budget - entry : 0;
}

}  // namespace zu::stage_budget
