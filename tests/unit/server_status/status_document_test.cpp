/*
 * Checks parse_status_document and status_of on server status bodies, in two forms: an object with
 * a boolean online and an optional players count, or a two-element array of the same values.
 * Accepted bodies map to a StatusSnapshot, every other shape is refused, and two refusals are
 * checked for their rendered wording.
 */
#include "server_status/status_document.h"

#include <gtest/gtest.h>

namespace zu::app {
namespace {

TEST(StatusDocument, ReadsTheObjectAndArrayForms) {
  // Each expected snapshot pairs a StatusCode with a count. Offline and a missing or null count
  // both carry 0, while an explicit 0 still gives online_with_players.
  const struct {
    std::string_view body;
    StatusSnapshot status;
  } cases[] = {
      {R"({"online": true, "players": 57})", {StatusCode::online_with_players, 57}},
      {R"({"online": true, "players": null})", {StatusCode::online, 0}},
      {R"({"online": true})", {StatusCode::online, 0}},
      {R"({"online": true, "players": 0})", {StatusCode::online_with_players, 0}},
      {R"({"online": true, "players": 4294967295})", {StatusCode::online_with_players, 4294967295u}},
      {R"({"online": false, "players": 10})", {StatusCode::offline, 0}},
      {R"({"motd": {"x": [1]}, "players": 3, "online": true})", {StatusCode::online_with_players, 3}},
      {" \r\n\t{\"online\": false}\n ", {StatusCode::offline, 0}},
      {"[true, 57]", {StatusCode::online_with_players, 57}},
      {"[true, null]", {StatusCode::online, 0}},
      {"[false, 1]", {StatusCode::offline, 0}},
  };
  for (const auto& c : cases) {
    auto doc = parse_status_document(c.body);
    // ASSERT stops the loop at the first refused body and prints its rendered error.
    ASSERT_TRUE(doc.ok()) << c.body << ": " << doc.error().render();
    EXPECT_EQ(status_of(*doc), c.status) << c.body;
  }
}

TEST(StatusDocument, RefusesAnythingElse) {
  const std::string_view bodies[] = {
      "",
      "<html><body>502 Bad Gateway</body></html>",
      "null",
      "true",
      R"("online")",
      R"({})",
      R"({"players": 3})",
      R"({"online": "true"})",
      R"({"online": 1})",
      R"({"online": null})",
      R"({"online": true, "players": -1})",
      R"({"online": true, "players": 4294967296})",
      R"({"online": true, "players": 5.0})",
      R"({"online": true, "players": "5"})",
      R"({"online": true, "online": false})",
      R"({"online": true} x)",
      R"({"online": true}{"online": true})",
      R"({"online": true)",
      "[]",
      "[true]",
      "[true, 1, 2]",
      "[1, 2]",
      "\xff",
  };
  // Covers non-JSON text, wrong types, counts outside 0 to 4294967295, repeated keys, trailing
  // text, wrong array lengths and invalid UTF-8.
  for (const auto body : bodies) EXPECT_FALSE(parse_status_document(body).ok()) << body;
}

TEST(StatusDocument, NamesTheProblem) {
  EXPECT_EQ(parse_status_document(R"({"players": 3})").error().render(), "missing field `online`");
  EXPECT_EQ(parse_status_document(R"({"online": true, "online": true})").error().render(), "duplicate field `online`");
}

}  // namespace
}  // namespace zu::app
