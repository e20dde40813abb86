/*
 * Loads and saves the local state record as JSON. load_state treats a missing file as a fresh
 * default and checks UTF-8. parse_state then accepts either an object with named fields or a
 * positional array of one to three elements; both forms share read_hashes and read_updated_at.
 * serialize_state writes the object form by hand, with hashes in map order (sorted by key).
 * save_state creates the folder, stamps the current time and writes through the atomic replace.
 */
#include "zu/state.h"

#include <fmt/format.h>

#include "zu/file_io.h"
#include "zu/json.h"
#include "zu/platform/utf8.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

namespace dom = simdjson::dom;

// Null means no time. A string must be RFC 3339 and is stored converted to UTC.
Result<std::optional<UtcTime>> read_updated_at(dom::element value) {
  if (value.is_null()) return std::optional<UtcTime>{};
  ZU_TRY_ASSIGN(const std::string_view text, json::read_string(value));
  ZU_TRY_ASSIGN(const UtcTime time, parse_rfc3339(text));
  return std::optional<UtcTime>{time};
}

Result<std::map<std::string, std::string>> read_hashes(dom::element value) {
  // The type is checked first so the get_object below cannot fail.
  if (value.type() != dom::element_type::OBJECT) return Error(json::invalid_type("a map"));
  std::map<std::string, std::string> out;
  const dom::object object = value.get_object().value();
  for (const auto field : object) {
    ZU_TRY_ASSIGN(const std::string_view hash, json::read_string(field.value));
    out.insert_or_assign(std::string(field.key), std::string(hash));  // a repeated key: the later wins
  }
  return out;
}

Result<LocalState> read_object(dom::object object) {
  LocalState state;
  json::FieldSet fields{"last_client_version", "file_hashes", "updated_at"};
  for (const auto field : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(field.key));
    // The index follows the order of the names listed above: 0 is the version, 1 the hashes, 2 the
    // time.
    switch (index) {
      case 0: {
        ZU_TRY_ASSIGN(state.last_client_version, json::read_u32(field.value));
        break;
      }
      case 1: {
        ZU_TRY_ASSIGN(state.file_hashes, read_hashes(field.value));
        break;
      }
      case 2: {
        ZU_TRY_ASSIGN(state.updated_at, read_updated_at(field.value));
        break;
      }
      default: break;  // unknown keys are ignored
    }
  }
  // Only the version is required. Missing hashes leave an empty map, and a missing time leaves
  // none.
  if (!fields.seen(0)) return Error(json::missing_field("last_client_version"));
  return state;
}

// The record may also be written positionally: [version, hashes, time].
Result<LocalState> read_array(dom::array array) {
  const std::size_t n = array.size();
  // For example, [7] gives version 7 with no hashes and no time. An empty array, or one with four
  // or more elements, is refused.
  if (n == 0 || n > 3) {
    return Error(fmt::format("invalid length {}, expected struct LocalState with 3 elements", n));
  }
  LocalState state;
  std::size_t i = 0;
  for (const auto element : array) {
    switch (i++) {
      case 0: {
        ZU_TRY_ASSIGN(state.last_client_version, json::read_u32(element));
        break;
      }
      case 1: {
        ZU_TRY_ASSIGN(state.file_hashes, read_hashes(element));
        break;
      }
      // Reached only by the third element, since the length is at most 3.
      default: {
        ZU_TRY_ASSIGN(state.updated_at, read_updated_at(element));
        break;
      }
    }
  }
  return state;
}

Result<LocalState> parse_state(std::string_view text) {
  dom::parser parser;
  ZU_TRY_ASSIGN(const dom::element root, json::parse(parser, text));
  switch (root.type()) {
    case dom::element_type::OBJECT: return read_object(root.get_object().value());
    case dom::element_type::ARRAY: return read_array(root.get_array().value());
    // Any other root, such as a string, number or null, is refused.
    default: return Error(json::invalid_type("struct LocalState"));
  }
}

}  // namespace

std::filesystem::path data_dir(const std::filesystem::path& app_data_base, std::string_view server_id) {
  // The server id comes before "zupatcher" here but after it in work_dir.
  return app_data_base / platform::path_from_utf8(server_id) / "zupatcher";
}

std::filesystem::path state_path(const std::filesystem::path& data_dir) { return data_dir / "state.json"; }

std::filesystem::path work_dir(const std::filesystem::path& work_base, std::string_view server_id) {
  return work_base / "zupatcher" / platform::path_from_utf8(server_id);
}

Result<LocalState> load_state(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A failing status check is treated like a missing file and yields the default record, not an
  // error.
  if (ec || status.type() == std::filesystem::file_type::not_found) return LocalState{};
  auto text = read_file_text(path);
  if (!text.ok()) return std::move(text).error().context("read state.json");
  // Checked before parsing so that the error names invalid UTF-8.
  if (!platform::is_valid_utf8(*text)) {
    return Error("stream did not contain valid UTF-8").context("read state.json");
  }
  return parse_state(*text).context("parse state.json");
}

std::string serialize_state(const LocalState& state, UtcTime saved_at) {
  // Doubled braces emit a literal "{". Top-level keys get two spaces of indent, hash entries four.
  std::string out = fmt::format("{{\n  \"last_client_version\": {},\n  \"file_hashes\": ", state.last_client_version);
  if (state.file_hashes.empty()) {
    out += "{}";
  } else {
    out += "{\n";
    bool first = true;
    for (const auto& [key, hash] : state.file_hashes) {
      // The comma goes before every entry but the first, so none trails.
      if (!first) out += ",\n";
      first = false;
      out += "    ";
      json::append_string(out, key);
      out += ": ";
      json::append_string(out, hash);
    }
    out += "\n  }";
  }
  out += ",\n  \"updated_at\": ";
  json::append_string(out, format_rfc3339_utc(saved_at));
  out += "\n}";
  return out;
}

Status save_state(const LocalState& state, const std::filesystem::path& path) {
  // A bare file name has no parent, so nothing is created.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return Error(ec.message());
  }
  // The written time is always now. state.updated_at is not used when saving.
  return write_file_atomically(path, serialize_state(state, UtcTime::from(std::chrono::system_clock::now())));
}

}  // namespace zu
