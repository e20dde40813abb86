/*
 * Checks that replace_invalid_utf8 turns each maximal invalid part into one replacement character
 * (the bytes EF BF BD) while valid text and embedded NUL bytes pass through unchanged. It also
 * checks that pretty indents by two spaces per level, keeps empty containers and top-level scalars
 * on one line, and copies string contents unchanged, escaped quotes, brackets and commas included.
 */
#include <gtest/gtest.h>

#include "zu/json.h"

namespace zu::json {
namespace {

TEST(ReplaceInvalidUtf8, EachMaximalInvalidPartBecomesOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},
      {"\xE2\x82", r},
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x98", r},
      {"\xED\xA0\x80", r + r + r},          // a surrogate: the lead byte alone is the invalid part
      {"\xC0\xAF", r + r},                  // an overlong form
      {"\xE0\x80\xAF", r + r + r},          // an overlong form of three bytes
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"\x80\x80", r + r},
      {std::string("nul \0 kept", 10), std::string("nul \0 kept", 10)},
  };
  // Streaming the input after a failure names the case that broke.
  for (const auto& [in, out] : cases) EXPECT_EQ(replace_invalid_utf8(in), out) << in;
}

TEST(Pretty, IndentsByTwoAndKeepsStringsAsTheyAre) {
  EXPECT_EQ(pretty(R"({"a":[],"b":{},"c":[1,{"d":"x,{}:[\"y\\"}],"e":null})"),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": \"x,{}:[\\\"y\\\\\"\n"
            "    }\n"
            "  ],\n"
            "  \"e\": null\n"
            "}");
  // An empty top-level array and a lone string come back exactly as given.
  EXPECT_EQ(pretty("[]"), "[]");
  EXPECT_EQ(pretty("\"s\""), "\"s\"");
}

}  // namespace
}  // namespace zu::json
