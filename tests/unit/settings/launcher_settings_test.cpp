/*
 * Checks the launcher settings record. parse_settings accepts an object whose known keys have
 * valid values, fills absent keys with defaults and rejects the whole text on any bad value, while
 * serialize_settings writes a fixed indented layout whose floats parse back to the same value. The
 * last tests go through the data folder with settings_path, load_settings and save_settings, where
 * a missing, invalid or unwritable file leaves the defaults.
 */
#include "app/launcher_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/temp_dir.h"

namespace zu::app {
namespace {

using Pos = std::array<float, 2>;

TEST(ParseSettings, ValidFilesGiveTheirValuesAndMissingKeysTheirDefaults) {
  struct Case {
    std::string_view text;
    // Expected values are the language, the particles flag and an optional window position; the
    // defaults are es, true and no position.
    LauncherSettings want;
  };
  const Case cases[] = {
      {R"({"lang": "en"})", {Language::en, true, std::nullopt}},
      {R"({"particles": false, "theme": {"dark": [1, 2]}})", {Language::es, false, std::nullopt}},
      {R"({"window_pos": [120, 80.5]})", {Language::es, true, Pos{120.0F, 80.5F}}},
      {R"({"lang": "es", "particles": true, "window_pos": null})", {Language::es, true, std::nullopt}},
      {R"({"window_pos": [-1e3, 2.5e1]})", {Language::es, true, Pos{-1000.0F, 25.0F}}},
      {"{}\n\t ", {}},
  };
  for (const auto& c : cases) {
    auto got = parse_settings(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseSettings, AnyInvalidValueRejectsTheWholeFile) {
  const std::string_view bad[] = {
      R"({"lang": "fr", "particles": false})",
      R"({"lang": "ES"})",
      R"({"particles": 0})",
      R"({"particles": "false"})",
      R"({"window_pos": [1, 2, 3]})",
      R"({"window_pos": [1]})",
      R"({"window_pos": ["1", 2]})",
      R"({"window_pos": {"x": 1, "y": 2}})",
      R"({"lang": "en", "lang": "en"})",
      R"({} a)",
      R"([])",
      R"(null)",
      "",
  };
  for (const auto text : bad) EXPECT_FALSE(parse_settings(text).has_value()) << text;
}

TEST(SerializeSettings, WritesTheExactLayout) {
  // Whole numbers keep a trailing .0, and each position value sits on its own line.
  EXPECT_EQ(serialize_settings({Language::es, true, Pos{120.0F, 80.0F}}),
            "{\n  \"lang\": \"es\",\n  \"particles\": true,\n  \"window_pos\": [\n    120.0,\n    80.0\n  ]\n}");
  EXPECT_EQ(serialize_settings({Language::en, false, std::nullopt}),
            "{\n  \"lang\": \"en\",\n  \"particles\": false,\n  \"window_pos\": null\n}");
  EXPECT_EQ(serialize_settings({Language::es, true, Pos{0.1F, -3.25F}}),
            "{\n  \"lang\": \"es\",\n  \"particles\": true,\n  \"window_pos\": [\n    0.1,\n    -3.25\n  ]\n}");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN coordinate is written as null.
  EXPECT_EQ(serialize_settings({Language::es, true, Pos{nan, 5.0F}}),
            "{\n  \"lang\": \"es\",\n  \"particles\": true,\n  \"window_pos\": [\n    null,\n    5.0\n  ]\n}");
}

TEST(SerializeSettings, FloatsReadBackExactly) {
  // The values include one third, 2 to the 24th and a value near the float maximum, which need the
  // shortest text that reads back to the same float.
  for (const float v : {120.0F, 80.5F, 0.1F, 1.0F / 3.0F, -2047.75F, 16777216.0F, 3.4e38F, 1e-7F}) {
    const auto text = serialize_settings({Language::es, true, Pos{v, v}});
    auto back = parse_settings(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ((*back->window_pos)[0], v) << text;
  }
}

TEST(SettingsFile, LoadsDefaultsWhenMissingAndRoundTripsThroughTheDataFolder) {
  test::TempDir dir;
  const auto data = dir / "srv" / "zupatcher";
  EXPECT_EQ(settings_path(data), data / "launcher.json");
  EXPECT_EQ(load_settings(data), LauncherSettings{});

  const LauncherSettings saved{Language::en, false, Pos{120.0F, 80.5F}};
  save_settings(saved, data);  // creates the folders
  EXPECT_EQ(load_settings(data), saved);

  test::write_file(settings_path(data), R"({"lang": "fr", "particles": false})");
  // A file that parse_settings rejects loads as the defaults.
  EXPECT_EQ(load_settings(data), LauncherSettings{});
}

TEST(SettingsFile, AFailedWriteIsIgnored) {
  test::TempDir dir;
  // A plain file in the path makes creating the folders fail.
  test::write_file(dir / "blocker", "x");
  const auto data = dir / "blocker" / "srv" / "zupatcher";
  save_settings({Language::en, true, std::nullopt}, data);  // must not throw or crash
  EXPECT_EQ(load_settings(data), LauncherSettings{});
}

}  // namespace
}  // namespace zu::app
