/*
 * Reads and writes the player's preferences as a small JSON object. parse_settings accepts only an
 * object whose known keys hold the right types, and one bad value rejects the whole record.
 * load_settings turns any read or parse failure into the defaults. serialize_settings writes the
 * three keys in a fixed order with two-space indents. save_settings creates the folder and
 * truncates the file in place, ignoring every error.
 */
#include "app/launcher_settings.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "zu/file_io.h"
#include "zu/json.h"
#include "zu/state.h"

namespace zu::app {
namespace {

namespace dom = simdjson::dom;

// Any JSON number kind is accepted and narrowed to float; any other type gives nullopt, which
// rejects the record.
std::optional<float> read_number(dom::element value) {
  switch (value.type()) {
    case dom::element_type::INT64: return static_cast<float>(value.get_int64().value());
    case dom::element_type::UINT64: return static_cast<float>(value.get_uint64().value());
    case dom::element_type::DOUBLE: return static_cast<float>(value.get_double().value());
    default: return std::nullopt;
  }
}

// Shortest text that reads back as the same float, always with a fraction.
std::string format_float(float value) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), end);
  // to_chars gives the shortest text for a float, and the fraction is added only when missing: 120
  // becomes "120.0", while "1.5" and "1e+20" stay as they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::filesystem::path settings_path(const std::filesystem::path& data_dir) { return data_dir / "launcher.json"; }

std::optional<LauncherSettings> parse_settings(std::string_view text) {
  dom::parser parser;
  auto root = json::parse(parser, text);
  if (!root.ok() || root->type() != dom::element_type::OBJECT) return std::nullopt;
  LauncherSettings settings;
  json::FieldSet fields{"lang", "particles", "window_pos"};
  const dom::object object = root->get_object().value();
  for (const auto field : object) {
    // A failed lookup rejects the whole record, not just this field.
    auto index = fields.see(field.key);
    if (!index.ok()) return std::nullopt;
    const dom::element value = field.value;
    switch (*index) {
      case 0: {
        auto lang = json::read_string(value);
        if (!lang.ok()) return std::nullopt;
        // Only "es" and "en" are accepted; any other language code rejects the record.
        if (*lang == "es")
          settings.lang = Language::es;
        else if (*lang == "en")
          settings.lang = Language::en;
        else
          return std::nullopt;
        break;
      }
      case 1: {
        auto particles = json::read_bool(value);
        if (!particles.ok()) return std::nullopt;
        settings.particles = *particles;
        break;
      }
      case 2: {
        // An explicit null clears a stored position, the same as leaving the key out.
        if (value.is_null()) {
          settings.window_pos.reset();
          break;
        }
        if (value.type() != dom::element_type::ARRAY) return std::nullopt;
        const dom::array array = value.get_array().value();
        // Exactly two numbers are required: [10, 20.5] gives {10, 20.5}, while [10] or [1, 2, 3]
        // rejects the record.
        if (array.size() != 2) return std::nullopt;
        std::array<float, 2> pos{};
        std::size_t i = 0;
        for (const auto element : array) {
          auto number = read_number(element);
          if (!number) return std::nullopt;
          pos[i++] = *number;
        }
        settings.window_pos = pos;
        break;
      }
      default: break;  // unknown keys are skipped
    }
  }
  return settings;
}

std::string serialize_settings(const LauncherSettings& settings) {
  std::string out = "{\n  \"lang\": ";
  out += settings.lang == Language::en ? "\"en\"" : "\"es\"";
  out += ",\n  \"particles\": ";
  out += settings.particles ? "true" : "false";
  out += ",\n  \"window_pos\": ";
  if (settings.window_pos) {
    // A non-finite coordinate is written as null, which parse_settings rejects, so such a file
    // reads back as the defaults.
    auto coordinate = [](float v) { return std::isfinite(v) ? format_float(v) : std::string("null"); };
    out +=
        "[\n    " + coordinate((*settings.window_pos)[0]) + ",\n    " + coordinate((*settings.window_pos)[1]) + "\n  ]";
  } else {
    out += "null";
  }
  out += "\n}";
  return out;
}

LauncherSettings load_settings(const std::filesystem::path& data_dir) {
  auto text = read_file_text(settings_path(data_dir));
  // A missing or unreadable file gives the defaults, as does any text parse_settings rejects.
  if (!text.ok()) return {};
  return parse_settings(*text).value_or(LauncherSettings{});
}

void save_settings(const LauncherSettings& settings, const std::filesystem::path& data_dir) {
  const auto path = settings_path(data_dir);
  std::error_code ignored;
  // Errors are ignored; if the folder cannot be made, opening the stream fails and nothing is
  // written.
  std::filesystem::create_directories(path.parent_path(), ignored);
  // Rewritten in place: the file holds only preferences, and a torn write
  // simply gives the defaults next time.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << serialize_settings(settings);
}

}  // namespace zu::app
