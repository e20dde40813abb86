/*
 * Writes a Manifest as compact JSON with its members in one fixed order. The same text serves as
 * the bytes the signature covers and, re-indented by json::pretty, as the published file. In
 * canonical mode the optional part is written without its signature, and as null when the
 * signature is all it holds, so signing a manifest never changes its own canonical bytes. In as-is
 * mode the optional part is written as stored. Each ObjectWriter writes its opening brace when
 * built and its closing brace when destroyed, so an object ends where its writer's scope ends.
 */
#include "manifest_writer.h"

#include <fmt/format.h>

#include "zu/json.h"

namespace zu::detail {
namespace {

// Appends object members: the first one opens the object, every later one
// is preceded by a comma.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ~ObjectWriter() { out_.push_back('}'); }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Returns the buffer so the caller appends the value right after the colon. Names are written
  // unescaped, and every call passes a fixed name.
  std::string& key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    out_.push_back('"');
    out_.append(name);
    out_ += "\":";
    return out_;
  }
  void text(std::string_view name, std::string_view value) { json::append_string(key(name), value); }
  void number(std::string_view name, std::uint64_t value) {
    fmt::format_to(std::back_inserter(key(name)), "{}", value);
  }
  // Absent values written as null.
  void nullable(std::string_view name, const std::optional<std::string>& value) {
    if (value) {
      text(name, *value);
    } else {
      key(name) += "null";
    }
  }
  // Absent values left out.
  void omissible(std::string_view name, const std::optional<std::string>& value) {
    if (value) text(name, *value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

std::string_view target_name(FileTarget t) { return t == FileTarget::grf ? "grf" : "filesystem"; }
std::string_view delivery_name(DeliveryKind d) { return d == DeliveryKind::raw ? "raw" : "bundle"; }

void write_file(std::string& out, const ManifestFile& f) {
  ObjectWriter o(out);
  o.text("path", f.path);
  o.number("size", f.size);
  o.text("hash", f.hash);
  o.text("target", target_name(f.target));
  o.nullable("target_grf", f.target_grf);
  o.text("delivery", delivery_name(f.delivery));
  o.nullable("bundle", f.bundle);
  o.nullable("raw", f.raw);
}

void write_news(std::string& out, const std::vector<NewsEntry>& news) {
  out.push_back('[');
  for (std::size_t i = 0; i < news.size(); ++i) {
    if (i != 0) out.push_back(',');
    // The writer is built inside the loop body, so each entry's closing brace is written before
    // the next comma.
    ObjectWriter o(out);
    o.text("title", news[i].title);
    o.omissible("url", news[i].url);
    o.omissible("date", news[i].date);
  }
  out.push_back(']');
}

void write_patcher(std::string& out, const PatcherRelease& p) {
  ObjectWriter o(out);
  o.text("version", p.version);
  o.text("url", p.url);
  o.text("hash", p.hash);
  // Size is always written, so a release read without a size comes back as "size":0.
  o.number("size", p.size);
}

void write_optional(std::string& out, const ManifestOptional& part, const std::optional<std::string>& signature) {
  ObjectWriter o(out);
  o.nullable("patcher_min_version", part.patcher_min_version);
  o.nullable("news_url", part.news_url);
  // The signature is passed separately so that canonical mode can give nullopt and write
  // "signature":null.
  o.nullable("signature", signature);
  if (part.news) write_news(o.key("news"), *part.news);
  if (part.patcher) write_patcher(o.key("patcher"), *part.patcher);
}

// An upper bound of the written size for files without characters to
// escape, so the output is allocated once.
std::size_t size_hint(const Manifest& m) {
  // This is a rough per-file allowance for fixed text; exceeding the hint only costs a
  // reallocation.
  constexpr std::size_t per_file = 160;  // member names, punctuation, numbers, nulls
  const auto length = [](const std::optional<std::string>& s) { return s ? s->size() : 0; };
  std::size_t size = 1024 + m.published_at.size() + m.base_url.size() + m.default_grf.size();
  for (const auto& f : m.files) {
    size += per_file + f.path.size() + f.hash.size() + length(f.target_grf) + length(f.bundle) + length(f.raw);
  }
  return size;
}

bool holds_more_than_signature(const ManifestOptional& part) {
  return part.patcher_min_version || part.news_url || part.news || part.patcher;
}

}  // namespace

std::string write_manifest_compact(const Manifest& m, SignatureMember signature) {
  std::string out;
  out.reserve(size_hint(m));
  {
    ObjectWriter o(out);
    o.number("format_version", m.format_version);
    o.number("client_version", m.client_version);
    o.text("published_at", m.published_at);
    o.text("base_url", m.base_url);
    o.text("default_grf", m.default_grf);
    o.nullable("channel", m.channel);
    auto& files = o.key("files");
    files.push_back('[');
    for (std::size_t i = 0; i < m.files.size(); ++i) {
      if (i != 0) files.push_back(',');
      write_file(files, m.files[i]);
    }
    files.push_back(']');
    auto& optional = o.key("optional");
    if (signature == SignatureMember::canonical) {
      // For example, an optional part holding only a signature gives "optional":null, the same
      // bytes as a manifest with no optional part.
      if (m.optional && holds_more_than_signature(*m.optional)) {
        write_optional(optional, *m.optional, std::nullopt);
      } else {
        optional += "null";
      }
    } else if (m.optional) {
      write_optional(optional, *m.optional, m.optional->signature);
    } else {
      optional += "null";
    }
  }
  return out;
}

}  // namespace zu::detail

namespace zu {

std::string canonical_manifest_bytes(const Manifest& manifest) {
  return detail::write_manifest_compact(manifest, detail::SignatureMember::canonical);
}

std::string write_manifest_json(const Manifest& manifest) {
  // The published text ends with a newline after the last brace.
  return json::pretty(detail::write_manifest_compact(manifest, detail::SignatureMember::as_is)) + "\n";
}

void sign_manifest(Manifest& manifest, const SigningSeed& seed) {
  const Signature signature = sign_ed25519(seed, as_bytes(canonical_manifest_bytes(manifest)));
  // The canonical bytes were taken before this line. An optional part holding only the new
  // signature is canonically null, so the stored signature matches the bytes it was made over.
  if (!manifest.optional) manifest.optional.emplace();
  manifest.optional->signature = to_hex(signature);
}

}  // namespace zu
