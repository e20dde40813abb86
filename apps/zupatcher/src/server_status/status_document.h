// The JSON status document a server may publish: {"online": true,
// "players": 57}, or positionally [true, 57]. "players" may be absent or null.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server_status/server_status.h"
#include "zu/error.h"

namespace zu::app {

struct StatusDocument {
  bool online = false;
  std::optional<std::uint32_t> players;

  friend bool operator==(const StatusDocument&, const StatusDocument&) = default;
};

// Strict: exactly one JSON value (white space around it allowed), "online" a
// boolean, "players" an unsigned 32-bit integer or null; other keys ignored.
Result<StatusDocument> parse_status_document(std::string_view body);

// What the badge shows for a document: offline, online, or online with count.
StatusSnapshot status_of(const StatusDocument& document);

}  // namespace zu::app
