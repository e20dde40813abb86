/*
 * Reads a release description from JSON text into a ReleaseDescription and refuses anything the
 * strict format does not allow. read_release_description parses the text once and hands the root
 * to read_members. read_members walks each member, turns its key into a position in a fixed name
 * list, and calls a lambda that stores the value through put. Nested objects (GRF rules, groups,
 * news entries, the launcher) go through the same read_members path, and arrays of them go through
 * read_list, so an error carries the key or item index where it arose. Checks on the finished
 * value run only after every member has been read.
 */
#include "publish_description.h"

#include <fmt/format.h>

#include "zu/json.h"

namespace zupatch {
namespace {

using simdjson::dom::element;

// Copies the string out of the parser's memory so the result outlives the parser; a non-string
// fails with read_string's error.
zu::Result<std::string> text(element value) {
  ZU_TRY_ASSIGN(const auto view, zu::json::read_string(value));
  return std::string(view);
}

// Reads an array of strings. It fails on a non-array, or at the first element that is not a
// string, and returns no partial list in either case.
zu::Result<std::vector<std::string>> texts(element value) {
  simdjson::dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) return zu::Error(zu::json::invalid_type("array"));
  std::vector<std::string> out;
  for (const element item : array) {
    ZU_TRY_ASSIGN(auto s, text(item));
    out.push_back(std::move(s));
  }
  return out;
}

// Narrows an element to a JSON object; anything else fails with an invalid-type error naming the
// kind expected.
zu::Result<simdjson::dom::object> object(element value) {
  simdjson::dom::object obj;
  if (value.get_object().get(obj) != simdjson::SUCCESS) return zu::Error(zu::json::invalid_type("object"));
  return obj;
}

// Calls `read(index, value)` for every member, refusing unknown and repeated
// keys, then checks that the required ones (by index) were there.
template <class Read>
zu::Status read_members(element value, std::initializer_list<std::string_view> names,
                        std::initializer_list<int> required, Read read) {
  // fields records which of `names` have been seen; see returns the key's position in `names`,
  // negative for an unknown key, and any error it reports is passed straight on.
  zu::json::FieldSet fields(names);
  ZU_TRY_ASSIGN(const auto obj, object(value));
  for (const auto member : obj) {
    const std::string_view key = member.key;
    ZU_TRY_ASSIGN(const int index, fields.see(key));
    if (index < 0) return zu::Error(fmt::format("unknown member \"{}\"", key));
    // A reader's error gets the member's key added as context, so a failure deep in a nested
    // object names each key on the way down.
    ZU_TRY(read(index, member.value).context(std::string(key)));
  }
  // Required members are checked only after the loop, so their place in the object does not
  // matter; the first missing one in `required` order is reported by name.
  for (const int index : required) {
    if (!fields.seen(index)) return zu::Error(zu::json::missing_field(*(names.begin() + index)));
  }
  return zu::ok();
}

// Stores a successful result in the field or passes its error on unchanged, which keeps each
// reader case to one line.
template <class T>
zu::Status put(T& out, zu::Result<T> value) {
  if (!value.ok()) return std::move(value).error();
  out = std::move(value).value();
  return zu::ok();
}

// Overload for optional members: a member that is present sets the optional, and an absent one
// never reaches put, so the optional stays empty.
template <class T>
zu::Status put(std::optional<T>& out, zu::Result<T> value) {
  if (!value.ok()) return std::move(value).error();
  out = std::move(value).value();
  return zu::ok();
}

zu::Result<GrfRule> read_grf_rule(element value) {
  GrfRule rule;
  // from and archive are required; without a prefix the field stays empty, which the planner reads
  // as "no prefix".
  ZU_TRY(read_members(value, {"from", "archive", "prefix"}, {0, 1}, [&](int i, element v) -> zu::Status {
    switch (i) {
      case 0: return put(rule.from, text(v));
      case 1: return put(rule.archive, text(v));
      default: return put(rule.prefix, text(v));
    }
  }));
  return rule;
}

zu::Result<GroupRule> read_group_rule(element value) {
  GroupRule rule;
  ZU_TRY(read_members(value, {"name", "match"}, {0, 1}, [&](int i, element v) -> zu::Status {
    if (i == 0) return put(rule.name, text(v));
    return put(rule.match, texts(v));
  }));
  return rule;
}

// Only the title is required; url and date are read only when present.
zu::Result<zu::NewsEntry> read_news_entry(element value) {
  zu::NewsEntry entry;
  ZU_TRY(read_members(value, {"title", "url", "date"}, {0}, [&](int i, element v) -> zu::Status {
    switch (i) {
      case 0: return put(entry.title, text(v));
      case 1: return put(entry.url, text(v));
      default: return put(entry.date, text(v));
    }
  }));
  return entry;
}

zu::Result<LauncherRelease> read_launcher(element value) {
  LauncherRelease release;
  ZU_TRY(read_members(value, {"version", "file"}, {0, 1}, [&](int i, element v) -> zu::Status {
    if (i == 0) return put(release.version, text(v));
    return put(release.file, text(v));
  }));
  return release;
}

// Reads each item with read_one; a failure gets "item N" as context, where N is the count already
// read and so the zero-based index of the failing item.
template <class T, class ReadOne>
zu::Result<std::vector<T>> read_list(element value, ReadOne read_one) {
  simdjson::dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) return zu::Error(zu::json::invalid_type("array"));
  std::vector<T> out;
  for (const element item : array) {
    auto one = read_one(item);
    if (!one.ok()) return std::move(one).error().context(fmt::format("item {}", out.size()));
    out.push_back(std::move(one).value());
  }
  return out;
}

}  // namespace

zu::Result<ReleaseDescription> read_release_description(std::string_view json_text) {
  simdjson::dom::parser parser;
  ZU_TRY_ASSIGN(const element root, zu::json::parse(parser, json_text));
  ReleaseDescription d;
  // Positions 0 to 2 (client_version, base_url, default_grf) are required; the switch must follow
  // the name list's order, since a member reaches its case only by its position.
  ZU_TRY(read_members(
      root,
      {"client_version", "base_url", "default_grf", "channel", "published_at", "patcher_min_version", "news_url",
       "news", "grf", "groups", "raw", "exclude", "bundle_size", "launcher", "incremental", "repack_below_percent"},
      {0, 1, 2}, [&](int i, element v) -> zu::Status {
        switch (i) {
          case 0: return put(d.client_version, zu::json::read_u32(v));
          case 1: return put(d.base_url, text(v));
          case 2: return put(d.default_grf, text(v));
          case 3: return put(d.channel, text(v));
          case 4: return put(d.published_at, text(v));
          case 5: return put(d.patcher_min_version, text(v));
          case 6: return put(d.news_url, text(v));
          case 7: return put(d.news, read_list<zu::NewsEntry>(v, read_news_entry));
          case 8: return put(d.grf, read_list<GrfRule>(v, read_grf_rule));
          case 9: return put(d.groups, read_list<GroupRule>(v, read_group_rule));
          case 10: return put(d.raw, texts(v));
          case 11: return put(d.exclude, texts(v));
          // bundle_size and repack_below_percent keep the struct's defaults when absent, so the
          // checks below judge the defaults too.
          case 12: return put(d.bundle_size, zu::json::read_u64(v));
          case 13: return put(d.launcher, read_launcher(v));
          case 14: return put(d.incremental, zu::json::read_bool(v));
          default: return put(d.repack_below_percent, zu::json::read_u32(v));
        }
      }));
  // Only an explicit zero can fail here, because the default is sixteen mebibytes.
  if (d.bundle_size == 0) return zu::Error("bundle_size must be positive");
  // The planner compares live bytes times 100 against this percentage times content bytes; for
  // example, 50 keeps a bundle whose live share is at least half its content.
  if (d.repack_below_percent > 100) return zu::Error("repack_below_percent must be at most 100");
  return d;
}

}  // namespace zupatch
