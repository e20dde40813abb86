/*
 * Checks that is_web_url accepts http and https addresses in any letter case but rejects other
 * schemes, a scheme with no host, spaces and empty input, and that trimmed_register_url strips
 * surrounding whitespace.
 */
#include "app/link_policy.h"

#include <gtest/gtest.h>

namespace zu::app {
namespace {

TEST(Links, OnlyWebAddressesAreOpenedAndTheRegisterUrlIsTrimmed) {
  EXPECT_TRUE(is_web_url("https://example.org/news"));
  EXPECT_TRUE(is_web_url("HTTP://example.org"));
  EXPECT_FALSE(is_web_url("file:///C:/Windows/system32/calc.exe"));
  EXPECT_FALSE(is_web_url("javascript:alert(1)"));
  EXPECT_FALSE(is_web_url("https://"));
  EXPECT_FALSE(is_web_url("https://a.org/x y"));
  EXPECT_FALSE(is_web_url(""));
  EXPECT_EQ(trimmed_register_url("  https://a.org/reg\t\n"), "https://a.org/reg");
  EXPECT_EQ(trimmed_register_url(" \t "), "");
}

}  // namespace
}  // namespace zu::app
