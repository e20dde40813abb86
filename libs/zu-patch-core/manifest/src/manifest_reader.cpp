// Reads the manifest's JSON into its records with the strict rules every
// record of the project follows: exact member kinds, a member given twice is
// an error, null means absent for optional members, unknown members are
// ignored, enumerations match exactly. Members are read in document order,
// so the first bad member is the one reported; missing members come after.
#include <fmt/format.h>

#include "zu/json.h"
#include "zu/manifest.h"

namespace zu {
namespace {

namespace dom = simdjson::dom;

// Stores a read value in its field or passes its error on, leaving the field untouched on failure;
// every member case goes through it.
template <class T>
Status put(T& out, Result<T> value) {
  if (!value.ok()) return std::move(value).error();
  out = std::move(value).value();
  return ok();
}

// Checks the kind first so the value() call cannot fail; the error names the expected record, as
// in "struct ManifestFile".
Result<dom::object> object_of(dom::element value, std::string_view type_name) {
  if (value.type() != dom::element_type::OBJECT) return Error(json::invalid_type(type_name));
  return value.get_object().value();
}

// Runs after all members were read, so a bad member is reported before a missing one; the first
// missing name in the list's order wins.
Status require(const json::FieldSet& fields, std::initializer_list<std::pair<int, std::string_view>> required) {
  for (const auto& [index, name] : required) {
    if (!fields.seen(index)) return Error(json::missing_field(name));
  }
  return ok();
}

Result<std::string> text(dom::element value) {
  ZU_TRY_ASSIGN(const std::string_view s, json::read_string(value));
  return std::string(s);
}

// JSON null gives an empty optional; any other non-string value gets the string reader's type
// error.
Result<std::optional<std::string>> optional_text(dom::element value) {
  if (value.is_null()) return std::optional<std::string>{};
  ZU_TRY_ASSIGN(std::string s, text(value));
  return std::optional<std::string>{std::move(s)};
}

// Enumerations must be JSON strings; a number or null gets this type error rather than the
// unknown-variant one.
Result<std::string_view> variant_text(dom::element value) {
  if (value.type() != dom::element_type::STRING) return Error(json::invalid_type("a string variant"));
  return value.get_string().value();
}

// The match is exact and case-sensitive, so "GRF" is an unknown variant.
Result<FileTarget> target(dom::element value) {
  ZU_TRY_ASSIGN(const std::string_view name, variant_text(value));
  if (name == "filesystem") return FileTarget::filesystem;
  if (name == "grf") return FileTarget::grf;
  return Error(fmt::format("unknown variant `{}`, expected `filesystem` or `grf`", name));
}

Result<DeliveryKind> delivery(dom::element value) {
  ZU_TRY_ASSIGN(const std::string_view name, variant_text(value));
  if (name == "bundle") return DeliveryKind::bundle;
  if (name == "raw") return DeliveryKind::raw;
  return Error(fmt::format("unknown variant `{}`, expected `bundle` or `raw`", name));
}

Result<ManifestFile> file(dom::element value) {
  ZU_TRY_ASSIGN(const dom::object object, object_of(value, "struct ManifestFile"));
  ManifestFile f;
  // Each name's position is the case number below; see() can fail, which ends the read at that
  // member.
  json::FieldSet fields{"path", "size", "hash", "target", "target_grf", "delivery", "bundle", "raw"};
  for (const auto member : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(member.key));
    Status read;
    switch (index) {
      case 0: read = put(f.path, text(member.value)); break;
      // Sizes go through read_u64, while the manifest's two version numbers use read_u32.
      case 1: read = put(f.size, json::read_u64(member.value)); break;
      case 2: read = put(f.hash, text(member.value)); break;
      case 3: read = put(f.target, target(member.value)); break;
      case 4: read = put(f.target_grf, optional_text(member.value)); break;
      case 5: read = put(f.delivery, delivery(member.value)); break;
      case 6: read = put(f.bundle, optional_text(member.value)); break;
      case 7: read = put(f.raw, optional_text(member.value)); break;
      // Indices not listed here are skipped without reading the value.
      default: break;
    }
    ZU_TRY(read);
  }
  // target_grf, bundle and raw may be missing; they then stay empty, as with null.
  ZU_TRY(require(fields, {{0, "path"}, {1, "size"}, {2, "hash"}, {3, "target"}, {5, "delivery"}}));
  return f;
}

Result<std::vector<ManifestFile>> files(dom::element value) {
  if (value.type() != dom::element_type::ARRAY) return Error(json::invalid_type("a sequence"));
  const dom::array array = value.get_array().value();
  std::vector<ManifestFile> out;
  // One reservation covers the whole array; the first bad entry ends the read and its error is
  // returned alone.
  out.reserve(array.size());
  for (const auto element : array) {
    ZU_TRY_ASSIGN(ManifestFile f, file(element));
    out.push_back(std::move(f));
  }
  return out;
}

Result<NewsEntry> news_entry(dom::element value) {
  ZU_TRY_ASSIGN(const dom::object object, object_of(value, "struct NewsEntry"));
  NewsEntry entry;
  json::FieldSet fields{"title", "url", "date"};
  for (const auto member : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(member.key));
    Status read;
    switch (index) {
      case 0: read = put(entry.title, text(member.value)); break;
      case 1: read = put(entry.url, optional_text(member.value)); break;
      case 2: read = put(entry.date, optional_text(member.value)); break;
      default: break;
    }
    ZU_TRY(read);
  }
  ZU_TRY(require(fields, {{0, "title"}}));
  return entry;
}

// Both null and a missing member leave news empty, while [] gives a present but empty list. The
// writer keeps that difference, writing news only when present.
Result<std::optional<std::vector<NewsEntry>>> news(dom::element value) {
  if (value.is_null()) return std::optional<std::vector<NewsEntry>>{};
  if (value.type() != dom::element_type::ARRAY) return Error(json::invalid_type("a sequence"));
  const dom::array array = value.get_array().value();
  std::vector<NewsEntry> out;
  for (const auto element : array) {
    ZU_TRY_ASSIGN(NewsEntry entry, news_entry(element));
    out.push_back(std::move(entry));
  }
  return std::optional<std::vector<NewsEntry>>{std::move(out)};
}

Result<std::optional<PatcherRelease>> patcher(dom::element value) {
  if (value.is_null()) return std::optional<PatcherRelease>{};
  ZU_TRY_ASSIGN(const dom::object object, object_of(value, "struct PatcherRelease"));
  PatcherRelease release;
  json::FieldSet fields{"version", "url", "hash", "size"};
  for (const auto member : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(member.key));
    Status read;
    switch (index) {
      case 0: read = put(release.version, text(member.value)); break;
      case 1: read = put(release.url, text(member.value)); break;
      case 2: read = put(release.hash, text(member.value)); break;
      case 3:
        // A null size is skipped, so read stays ok and size keeps 0, as it does when size is
        // missing.
        if (!member.value.is_null()) read = put(release.size, json::read_u64(member.value));
        break;
      default: break;
    }
    ZU_TRY(read);
  }
  ZU_TRY(require(fields, {{0, "version"}, {1, "url"}, {2, "hash"}}));
  return std::optional<PatcherRelease>{std::move(release)};
}

// No member is required here: {} gives a present optional part with every member empty.
Result<std::optional<ManifestOptional>> optional_part(dom::element value) {
  if (value.is_null()) return std::optional<ManifestOptional>{};
  ZU_TRY_ASSIGN(const dom::object object, object_of(value, "struct ManifestOptional"));
  ManifestOptional part;
  json::FieldSet fields{"patcher_min_version", "news_url", "signature", "news", "patcher"};
  for (const auto member : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(member.key));
    Status read;
    switch (index) {
      case 0: read = put(part.patcher_min_version, optional_text(member.value)); break;
      case 1: read = put(part.news_url, optional_text(member.value)); break;
      case 2: read = put(part.signature, optional_text(member.value)); break;
      case 3: read = put(part.news, news(member.value)); break;
      case 4: read = put(part.patcher, patcher(member.value)); break;
      default: break;
    }
    ZU_TRY(read);
  }
  return std::optional<ManifestOptional>{std::move(part)};
}

// channel and optional may be missing, and files may be an empty array.
Result<Manifest> manifest(dom::element value) {
  ZU_TRY_ASSIGN(const dom::object object, object_of(value, "struct Manifest"));
  Manifest m;
  json::FieldSet fields{"format_version", "client_version", "published_at", "base_url",
                        "default_grf",    "channel",        "files",        "optional"};
  for (const auto member : object) {
    ZU_TRY_ASSIGN(const int index, fields.see(member.key));
    Status read;
    switch (index) {
      // format_version is read without a value check; check_manifest decides which versions are
      // supported.
      case 0: read = put(m.format_version, json::read_u32(member.value)); break;
      case 1: read = put(m.client_version, json::read_u32(member.value)); break;
      case 2: read = put(m.published_at, text(member.value)); break;
      case 3: read = put(m.base_url, text(member.value)); break;
      case 4: read = put(m.default_grf, text(member.value)); break;
      case 5: read = put(m.channel, optional_text(member.value)); break;
      case 6: read = put(m.files, files(member.value)); break;
      case 7: read = put(m.optional, optional_part(member.value)); break;
      default: break;
    }
    ZU_TRY(read);
  }
  ZU_TRY(require(fields, {{0, "format_version"},
                          {1, "client_version"},
                          {2, "published_at"},
                          {3, "base_url"},
                          {4, "default_grf"},
                          {6, "files"}}));
  return m;
}

}  // namespace

Result<Manifest> read_manifest(std::string_view bytes) {
  // Invalid UTF-8 becomes U+FFFD before parsing, so a stray byte in a string cannot fail the
  // parse. The copy also has room reserved for simdjson's padding.
  const std::string text = json::replace_invalid_utf8(bytes);
  // A fresh parser is used on each call. Every string is copied into the returned Manifest, so
  // nothing in it refers to the parser after return.
  simdjson::dom::parser parser;
  auto root = json::parse_padded(parser, text);
  // Both the parser's errors and the reader's errors are wrapped in the same "parse manifest json"
  // context.
  if (!root.ok()) return std::move(root).error().context("parse manifest json");
  return manifest(*root).context("parse manifest json");
}

}  // namespace zu
