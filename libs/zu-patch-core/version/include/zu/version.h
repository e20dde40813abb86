// Version order of launcher releases: "v1.2" equals "1.2.0", "0.1.10" is newer
// than "0.1.9", and pieces that are not numbers count as 0 ("0.2.0-beta"
// equals "0.2").
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zu {

// The numbers of a version text: leading "v"s dropped, split at every "." and
// "-", each piece an unsigned 64-bit decimal (an optional leading "+"); an
// empty, non-numeric or overflowing piece reads as 0.
std::vector<std::uint64_t> version_numbers(std::string_view text);

// Piece by piece from the left, a missing piece counting as 0.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

inline bool is_newer_version(std::string_view candidate, std::string_view current) {
  return compare_versions(candidate, current) == std::strong_ordering::greater;
}

}  // namespace zu
