/*
 * Parses the server's status document with simdjson, accepting either a keyed object or a
 * two-element array, and reduces it to the snapshot the badge shows. Any malformed piece ends the
 * parse with an error instead of a partial document.
 */
#include "server_status/status_document.h"

#include <fmt/format.h>

#include "zu/json.h"

namespace zu::app {
namespace {

namespace dom = simdjson::dom;

Result<std::optional<std::uint32_t>> read_players(dom::element value) {
  // A null count is treated the same as no count.
  if (value.is_null()) return std::optional<std::uint32_t>{};
  ZU_TRY_ASSIGN(const std::uint32_t players, json::read_u32(value));
  return std::optional<std::uint32_t>{players};
}

Result<StatusDocument> read_object(dom::object object) {
  StatusDocument doc;
  json::FieldSet fields{"online", "players"};
  for (const auto field : object) {
    // FieldSet.see gives the key's index in its list, or an error that ends the parse; indices
    // other than 0 and 1 leave the document untouched.
    ZU_TRY_ASSIGN(const int index, fields.see(field.key));
    if (index == 0) {
      ZU_TRY_ASSIGN(doc.online, json::read_bool(field.value));
    } else if (index == 1) {
      ZU_TRY_ASSIGN(doc.players, read_players(field.value));
    }
  }
  // "players" may be missing, but "online" may not.
  if (!fields.seen(0)) return Error(json::missing_field("online"));
  return doc;
}

// The positional form must hold both values, in order.
Result<StatusDocument> read_array(dom::array array) {
  // Example: [true] and [true, 57, 0] both fail here before any value is read.
  if (array.size() != 2) {
    return Error(fmt::format("invalid length {}, expected struct Resp with 2 elements", array.size()));
  }
  StatusDocument doc;
  ZU_TRY_ASSIGN(doc.online, json::read_bool(array.at(0).value()));
  ZU_TRY_ASSIGN(doc.players, read_players(array.at(1).value()));
  return doc;
}

}  // namespace

Result<StatusDocument> parse_status_document(std::string_view body) {
  dom::parser parser;
  ZU_TRY_ASSIGN(const dom::element root, json::parse(parser, body));
  // Any other top-level value, such as a bare true or a number, is rejected.
  switch (root.type()) {
    case dom::element_type::OBJECT: return read_object(root.get_object().value());
    case dom::element_type::ARRAY: return read_array(root.get_array().value());
    default: return Error(json::invalid_type("struct Resp"));
  }
}

StatusSnapshot status_of(const StatusDocument& document) {
  // Offline drops any count: {"online": false, "players": 57} gives offline with 0.
  if (!document.online) return {StatusCode::offline, 0};
  // A present count, even 0, selects online_with_players; [true, null] gives plain online.
  if (document.players) return {StatusCode::online_with_players, *document.players};
  return {StatusCode::online, 0};
}

}  // namespace zu::app
