/*
 * Turns path text from patch data into a path inside the game folder, and builds download URLs.
 * sanitize_relative_path makes every slash a backslash and refuses absolute paths and ".." steps.
 * native_relative_path then swaps backslashes for the platform separator. resolve_in_game_dir
 * chains the two, creates the parent folders, and compares the canonical parent with the canonical
 * game folder component by component. A parent that resolves outside the game folder is refused.
 * join_url joins a base and a path with one slash and percent-encodes each byte outside a small
 * set.
 */
#include "zu/paths.h"

#include <fmt/format.h>

#include <algorithm>

#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A leading separator is a root (or the start of a UNC/device prefix); a
// letter and a colon is a drive prefix, with or without a separator after it.
bool starts_absolute(std::string_view p) {
  return (!p.empty() && p.front() == '\\') || (p.size() >= 2 && is_ascii_alpha(p[0]) && p[1] == ':');
}

// Splits at backslashes only, so it must see text whose slashes were already replaced. "a\..\b"
// has ".." as a whole piece, while "a..b" does not. Running while start <= size also examines the
// empty piece after a final separator.
bool has_parent_step(std::string_view p) {
  std::size_t start = 0;
  while (start <= p.size()) {
    const std::size_t end = std::min(p.find('\\', start), p.size());
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// When canonicalization fails, for example because the path does not exist, the comparison falls
// back to the path text as given.
std::string canonical_or_same(const std::filesystem::path& p) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(p, ec);
  return ec ? platform::path_to_utf8(p) : platform::path_to_utf8(canonical);
}

// Compares whole path elements, not string prefixes, so "C:\game2" does not start with "C:\game".
bool starts_with_components(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator adds an empty component
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

Result<std::string> sanitize_relative_path(std::string_view path) {
  std::string text(path);
  // Replacing first makes "/" and "\" equal separators, so "../x" becomes "..\x" and is refused
  // below.
  std::replace(text.begin(), text.end(), '/', '\\');
  if (starts_absolute(text)) return Error(fmt::format("absolute paths not allowed: {}", text));
  if (has_parent_step(text)) return Error(fmt::format("path traversal not allowed: {}", text));
  return text;
}

std::filesystem::path native_relative_path(std::string_view sanitized) {
  std::string text(sanitized);
  const char native = static_cast<char>(std::filesystem::path::preferred_separator);
  std::replace(text.begin(), text.end(), '\\', native);
  return platform::path_from_utf8(text);
}

Result<std::filesystem::path> resolve_in_game_dir(const std::filesystem::path& game_dir, std::string_view path) {
  ZU_TRY_ASSIGN(const std::string sanitized, sanitize_relative_path(path));
  const std::filesystem::path candidate = game_dir / native_relative_path(sanitized);
  // Refuses a result that names a root or nothing at all rather than a file.
  if (candidate.empty() || candidate == candidate.root_path()) return Error("invalid path");
  const std::filesystem::path parent = candidate.parent_path();

  std::error_code ignored;
  // Created before canonicalization, because canonical needs the folder to exist. A failure here
  // is ignored and only changes which branch canonical_or_same takes.
  std::filesystem::create_directories(parent, ignored);

  const auto game_real = platform::path_from_utf8(canonical_or_same(game_dir));
  // A bare relative name has an empty parent, and "." stands for the working folder.
  const auto parent_real = platform::path_from_utf8(canonical_or_same(parent.empty() ? "." : parent));
  if (!starts_with_components(parent_real, game_real)) {
    return Error(fmt::format("resolved path escapes game directory: {}", path));
  }
  return candidate;
}

std::string join_url(std::string_view base, std::string_view path) {
  // Absolute http or https paths are returned unchanged, neither joined nor encoded.
  if (path.starts_with("https://") || path.starts_with("http://")) return std::string(path);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string out(base);
  out.push_back('/');
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // "/" is kept so that path segments survive. Every other byte, including each byte of a
    // multi-byte UTF-8 character, becomes upper-case %XX; a space gives "%20".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '/' || c == '_' || c == '~';
    if (plain) {
      out.push_back(ch);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace zu
