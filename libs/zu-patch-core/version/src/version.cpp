/*
 * Turns version text into a list of numbers and orders two versions by those lists.
 * version_numbers drops leading "v"s and cuts at every "." and "-", and piece_value turns each
 * piece into its number or 0. compare_versions pads the shorter list with zeros, so "1.2" equals
 * "1.2.0".
 */
#include "zu/version.h"

#include <algorithm>
#include <limits>

namespace zu {
namespace {

std::uint64_t piece_value(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying so that value * 10 + digit never wraps. "18446744073709551616"
    // reads as 0.
    if (value > (max - digit) / 10) return 0;  // overflow
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<std::uint64_t> version_numbers(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(".-", start);
    // npos as the length takes the rest of the text. Empty text still yields one piece, [0], and
    // "1..2" gives [1, 0, 2].
    out.push_back(piece_value(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const auto x = version_numbers(a);
  const auto y = version_numbers(b);
  const std::size_t n = std::max(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t p = i < x.size() ? x[i] : 0;
    const std::uint64_t q = i < y.size() ? y[i] : 0;
    // The first differing piece decides the order.
    if (p != q) return p <=> q;
  }
  return std::strong_ordering::equal;
}

}  // namespace zu
