// When two spellings name one item of the game folder: a loose file as
// Windows compares names, a GRF entry as its archive does.
#include "zu/target_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zu {
namespace {

struct SpellingCase {
  const char* a;
  const char* b;
  bool same_loose_file;
  bool same_grf_entry;
};

TEST(TargetNames, SpellingsOfOneItem) {
  const SpellingCase cases[] = {
      {"data/a.txt", "DATA\\A.TXT", true, true},
      {"./data/a.txt", "data/a.txt", true, true},
      {"data//a.txt", "data\\.\\a.txt", true, true},
      {"data/a.txt", "data/b.txt", false, false},
      {"\xC3\x84.txt", "\xC3\xA4.txt", true, true},  // Ä, ä
      // Capital sigma: one lower case per letter for a file name, the final
      // form at a word's end for an entry name.
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83", true, false},
      // Capital I with dot lower-cases to two code points: no single letter.
      {"\xC4\xB0.txt", "i.txt", false, false},
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false, false},  // ß folds to nothing shorter
      // Beyond the Basic Multilingual Plane Windows compares as it is.
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false, true},  // Deseret long I
      {"a\xFF.txt", "A\xFF.txt", true, true},                 // invalid UTF-8 stays
      {"\xC1\x81.txt", "a.txt", false, false},                // an overlong A is no letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loose_file_key(c.a) == loose_file_key(c.b), c.same_loose_file) << c.a << " / " << c.b;
    EXPECT_EQ(grf_entry_key(c.a) == grf_entry_key(c.b), c.same_grf_entry) << c.a << " / " << c.b;
  }
  EXPECT_EQ(resolved_relative_path("./a//b/./c"), "a\\b\\c");
}

TEST(TargetNames, KindAndArchiveArePartOfTheItem) {
  const auto key = [](FileTarget target, std::optional<std::string> archive, const char* path) {
    return target_key(target, archive, "data.grf", path);
  };
  EXPECT_NE(key(FileTarget::filesystem, std::nullopt, "a.txt"), key(FileTarget::grf, std::nullopt, "a.txt"));
  EXPECT_NE(key(FileTarget::grf, "one.grf", "a.txt"), key(FileTarget::grf, "two.grf", "a.txt"));
  EXPECT_EQ(key(FileTarget::grf, "One.GRF", "A.txt"), key(FileTarget::grf, "./one.grf", "a.TXT"));
  // No archive, or an empty name, is the default one.
  EXPECT_EQ(key(FileTarget::grf, std::nullopt, "a.txt"), key(FileTarget::grf, "DATA.grf", "a.txt"));
  EXPECT_EQ(key(FileTarget::grf, "", "a.txt"), key(FileTarget::grf, "data.grf", "a.txt"));
}

}  // namespace
}  // namespace zu
