/*
 * Tests for turning version text into numbers and comparing them. version_numbers splits the text
 * on dots, drops any leading lowercase v's and starts a new piece at a hyphen. It reads each piece
 * as an unsigned 64-bit number after at most one leading plus sign, and a piece that is empty,
 * holds other characters or overflows counts as zero. compare_versions compares two such lists
 * piece by piece, treating missing pieces as zero, and is_newer_version asks whether a release is
 * greater than the running version.
 */
#include "zu/version.h"

#include <gtest/gtest.h>

namespace zu {
namespace {

using V = std::vector<std::uint64_t>;

// "007" reads as 7. 18446744073709551615 is the largest 64-bit value and is kept, while one more
// overflows to 0. A "v" after a dot is not a prefix, so "1.v2" gives 0 for its second piece.
TEST(VersionNumbers, ReadsPiecesAndCountsUnusablePiecesAsZero) {
  const struct {
    std::string_view text;
    V numbers;
  } cases[] = {
      {"0.1.1", {0, 1, 1}},
      {"v1.2", {1, 2}},
      {"vvv1.2", {1, 2}},
      {"V1.2", {0, 2}},  // only a lowercase "v" is a prefix
      {"1.2.3-beta", {1, 2, 3, 0}},
      {"0.1.1-1", {0, 1, 1, 1}},
      {"+1.+2", {1, 2}},
      {"+", {0}},
      {"++1", {0}},
      {"-1", {0, 1}},
      {"1..2", {1, 0, 2}},
      {"", {0}},
      {"v", {0}},
      {" 1", {0}},
      {"1a.2", {0, 2}},
      {"1.v2", {1, 0}},
      {"18446744073709551615", {18446744073709551615ull}},
      {"18446744073709551616.1", {0, 1}},  // overflows
      {"99999999999999999999999", {0}},
      {"007", {7}},
      {"1.2\xc3\xa9", {1, 0}},
  };
  // The quotes make an empty case or one that starts with a space visible in the failure message.
  for (const auto& c : cases) EXPECT_EQ(version_numbers(c.text), c.numbers) << '"' << c.text << '"';
}

TEST(CompareVersions, FollowsTheFirstDifferingPiece) {
  const struct {
    std::string_view a;
    std::string_view b;
    std::strong_ordering order;
  } cases[] = {
      {"v1.2", "1.2.0", std::strong_ordering::equal},      {"0.1.10", "0.1.9", std::strong_ordering::greater},
      {"1.10", "1.9", std::strong_ordering::greater},      {"0.2.0-beta", "0.2", std::strong_ordering::equal},
      {"0.1.1-1", "0.1.1", std::strong_ordering::greater}, {"0.1.1.0", "0.1.1", std::strong_ordering::equal},
      {"0.1.2", "0.1.1", std::strong_ordering::greater},   {"0.2", "0.1.1", std::strong_ordering::greater},
      {"0.1", "0.1.1", std::strong_ordering::less},        {"1.0.0", "0.99.99", std::strong_ordering::greater},
      {"garbage", "0", std::strong_ordering::equal},       {"18446744073709551616", "0", std::strong_ordering::equal},
      {"+2", "1", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // 0 <=> order reverses the expected ordering, so each case is also checked with its sides
    // swapped: greater becomes less, and equal stays equal.
    EXPECT_EQ(compare_versions(c.b, c.a), 0 <=> c.order) << c.b << " vs " << c.a;
  }
}

TEST(IsNewerVersion, DecidesTheSelfUpdateAgainstTheOwnVersion) {
  const struct {
    std::string_view release;
    bool newer;
  } cases[] = {
      {"0.1.1", false}, {"v0.1.1", false}, {"0.1.1.0", false}, {"0.1.0", false}, {"", false},
      {"0.1.2", true},  {"0.2", true},     {"0.1.1-1", true},  {"1", true},
  };
  // The running version is fixed at 0.1.1. "0.1.1-1" counts as newer because the hyphen adds a
  // fourth piece of 1, and empty text reads as 0.
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.release, "0.1.1"), c.newer) << c.release;
}

}  // namespace
}  // namespace zu
