/*
 * Tests the helpers for resuming a download. The partial record saved beside the destination must
 * parse back exactly and must refuse altered text or a body name outside the destination's folder.
 * The file also covers the choice of If-Range validator and the check that a ranged answer holds
 * exactly the rest of the file.
 */
#include "download/src/partial_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace zu::detail {
namespace {

TEST(PartialRecord, ReadsBackWhatItWroteAndNothingElse) {
  const PartialRecord record{"0.1.1", "https://cdn.test/b/x.zpk", "\"abc\"", "x.zpk.0123456789abcdef.tmp"};
  const std::string text = format_partial_record(record);
  EXPECT_EQ(parse_partial_record(text), record);
  // The bad texts are: empty, cut short by one character, with text added after the end, with a
  // header numbered differently, and a record that stops after its validator line.
  const std::vector<std::string> bad_texts = {std::string(), text.substr(0, text.size() - 1), text + "more\n",
                                              "zupatcher partial download 1" + text.substr(text.find('\n')),
                                              "zupatcher partial download 2\nversion 0.1.1\nurl x\nvalidator v\n"};
  for (const auto& bad : bad_texts) {
    EXPECT_FALSE(parse_partial_record(bad)) << bad;
  }
}

// The body is looked for only beside the destination: a record naming a
// file elsewhere is no record at all.
TEST(PartialRecord, TheBodyIsAPlainNameInTheDestinationsFolder) {
  for (const char* name : {"", ".", "..", "../victim", "/home/p/victim", "sub/x.tmp", "..\\victim", "C:x"}) {
    const std::string text = format_partial_record({"0.1.1", "https://cdn.test/x", "\"e\"", name});
    EXPECT_FALSE(parse_partial_record(text)) << name;
  }
  // A name that merely starts with two dots is still a plain name in the folder, so it is
  // accepted.
  EXPECT_TRUE(parse_partial_record(format_partial_record({"0.1.1", "https://cdn.test/x", "\"e\"", "..x.tmp"})));
}

TEST(IfRangeValidator, PrefersAStrongEtagThenTheDate) {
  // A strong ETag is preferred. A weak one, with the W/ prefix, cannot serve, so the date is used;
  // with no date there is no validator.
  EXPECT_EQ(if_range_validator("\"e\"", "Sun, 13 Dec 2026 10:00:00 GMT"), "\"e\"");
  EXPECT_EQ(if_range_validator("W/\"e\"", "Sun, 13 Dec 2026 10:00:00 GMT"), "Sun, 13 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(if_range_validator("W/\"e\"", ""), std::nullopt);
  EXPECT_EQ(if_range_validator("", ""), std::nullopt);
}

// Only an answer that holds exactly the rest of the file from the kept
// bytes may be appended.
TEST(ContentRange, OnlyTheRestOfTheFileFromTheKeptBytesIsAccepted) {
  struct Case {
    std::string value;
    std::uint64_t offset;
    std::optional<std::uint64_t> body_length, expected;
    bool accepted;
  };
  // A range is accepted only when it starts at the kept offset and ends at the last byte. Its
  // length must also agree with the body length or the expected total, wherever either is known. A
  // total of *, a unit other than bytes or trailing text is refused.
  const Case cases[] = {
      {"bytes 100-999/1000", 100, 900, std::nullopt, true},
      {"bytes 100-999/1000", 100, std::nullopt, 1000, true},
      {"bytes 0-999/1000", 100, 1000, std::nullopt, false},   // from the start
      {"bytes 100-499/1000", 100, 400, std::nullopt, false},  // not to the end
      {"bytes 100-999/1000", 100, 800, std::nullopt, false},  // shorter body than promised
      {"bytes 100-999/1000", 100, 900, 2000, false},          // another file's length
      {"bytes 100-999/*", 100, 900, std::nullopt, false},
      {"bytes 100-1000/1000", 100, 900, std::nullopt, false},
      {"bytes 999-100/1000", 999, std::nullopt, std::nullopt, false},
      {"items 100-999/1000", 100, 900, std::nullopt, false},
      {"bytes 100-999/1000x", 100, 900, std::nullopt, false},
      {"", 100, 900, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_rest_of_file(parse_content_range(c.value), c.offset, c.body_length, c.expected), c.accepted)
        << c.value << " from " << c.offset;
  }
}

}  // namespace
}  // namespace zu::detail
