// Entry-name normalisation: forward slashes and the full Unicode lower-case
// mapping, final sigma included.
#include <gtest/gtest.h>

#include <algorithm>

#include "grf/src/unicode_case.h"
#include "grf_fixture.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

struct NameCase {
  const char* label;
  std::string in;
  std::string out;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

class Normalisation : public ::testing::TestWithParam<NameCase> {};

TEST_P(Normalisation, LowerCasesAndTurnsBackslashes) { EXPECT_EQ(normalize_entry_name(GetParam().in), GetParam().out); }

const NameCase name_cases[] = {
    {"ascii path", "Data\\Sprite\\A.SPR", "data/sprite/a.spr"},
    {"already normal", "data/sprite/a.spr", "data/sprite/a.spr"},
    {"digits and punctuation stay", "DATA_01-[X]~@.Bmp", "data_01-[x]~@.bmp"},
    {"empty", "", ""},
    {"latin-1", "\xC3\x80\xC3\x89\xC3\x96\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xB6\xC3\xBE"},  // ÀÉÖÞ -> àéöþ
    {"sharp s unchanged",
     "STRA\xC3\x9F"
     "E",
     "stra\xC3\x9F"
     "e"},                                                                        // STRAßE
    {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},                              // ẞ -> ß
    {"dotted capital I becomes i and a combining dot", "\xC4\xB0", "i\xCC\x87"},  // İ -> i̇
    {"dotted capital I inside a word", "D\xC4\xB0R", "di\xCC\x87r"},
    {"sign of Kelvin", "\xE2\x84\xAA", "k"},        // K -> k
    {"titlecase digraph", "\xC7\x85", "\xC7\x86"},  // ǅ -> ǆ
    {"cyrillic", "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",
     "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},                 // МОСКВА
    {"deseret outside the BMP", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // 𐐀 -> 𐐨
    {"final sigma at word end", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ
    {"medial sigma", "\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},  // ΣΑ -> σα
    {"lone sigma", "\xCE\xA3", "\xCF\x83"},
    {"sigma before a separator is final", "\xCE\x91\xCE\xA3/x", "\xCE\xB1\xCF\x82/x"},
    {"sigma before a dot and a letter stays medial", "\xCE\x91\xCE\xA3.bmp", "\xCE\xB1\xCF\x83.bmp"},
    {"sigma before a dot and a digit is final", "\xCE\x91\xCE\xA3.1", "\xCE\xB1\xCF\x82.1"},
    {"case-ignorable between letter and sigma", "\xCE\x91'\xCE\xA3", "\xCE\xB1'\xCF\x82"},
    {"case-ignorable then a letter after sigma", "\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},
    {"sigma after a digit only", "1\xCE\xA3", "1\xCF\x83"},
    {"invalid bytes pass through",
     "A\xFF"
     "B\\C",
     "a\xFF"
     "b/c"},
};

INSTANTIATE_TEST_SUITE_P(Grf, Normalisation, ::testing::ValuesIn(name_cases), label_of<NameCase>);

// Names are normalised again whenever an archive is read back; a second pass
// that changed anything would make a rewritten archive differ from the one
// written before it. Only mapped code points can change, so it is enough
// that everything they map to maps to itself.
TEST(GrfNames, NormalisingTwiceChangesNothing) {
  for (const auto& mapping : unicode::lower_mappings()) {
    for (std::uint8_t i = 0; i < mapping.count; ++i) {
      const auto again = unicode::full_lowercase(mapping.lower[i]);
      ASSERT_TRUE(again.count == 1 && again.lower[0] == mapping.lower[i])
          << "U+" << std::hex << static_cast<std::uint32_t>(mapping.code);
    }
  }
  EXPECT_EQ(unicode::full_lowercase(0x03C2).lower[0], 0x03C2u);  // final sigma
  EXPECT_EQ(unicode::full_lowercase(0x03C3).lower[0], 0x03C3u);
}

TEST(GrfNames, GeneratedTablesAreSortedAndHoldTheKnownMappings) {
  const auto lower = unicode::lower_mappings();
  ASSERT_GT(lower.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(lower.begin(), lower.end(), [](const auto& a, const auto& b) { return a.code < b.code; }));
  EXPECT_EQ(unicode::full_lowercase(U'A').lower[0], U'a');
  EXPECT_EQ(unicode::full_lowercase(U'a').lower[0], U'a');
  EXPECT_EQ(unicode::full_lowercase(0x0130).count, 2);
  EXPECT_TRUE(unicode::is_cased(U'A'));
  EXPECT_FALSE(unicode::is_cased(U'1'));
  EXPECT_TRUE(unicode::is_case_ignorable(U'\''));
  EXPECT_TRUE(unicode::is_case_ignorable(U'.'));
  EXPECT_FALSE(unicode::is_case_ignorable(U'/'));
}

}  // namespace
}  // namespace zu::test
