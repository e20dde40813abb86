#include "zu/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "zu/platform/file_system.h"
#include "zu/platform/real_path.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A leading separator is a root (or the start of a UNC/device prefix); a
// letter and a colon is a drive prefix, with or without a separator after it.
bool starts_absolute(std::string_view p) {
  return (!p.empty() && p.front() == '\\') || (p.size() >= 2 && is_ascii_alpha(p[0]) && p[1] == ':');
}

// The components between backslashes, empty ones (repeated separators)
// included.
std::vector<std::string_view> components(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= p.size()) {
    const std::size_t end = std::min(p.find('\\', start), p.size());
    out.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Windows opens a device instead of a file for these names, whatever the
// extension and trailing blanks before it ("con.txt", "Aux .log"); COM and
// LPT also take the superscript digits one to three.
bool is_device_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), ascii_upper);
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(plain.begin(), plain.end(), base) != plain.end()) return true;
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  const std::string_view digit = std::string_view(base).substr(3);
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// What Windows would misread in one name (not a "." or ".." step), or nothing.
std::optional<std::string_view> name_fault(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return "colon not allowed in path";
  if (is_device_name(name)) return "device name not allowed in path";
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "name ending in a dot or a space not allowed in path";
  }
  return std::nullopt;
}

// The text with NUL bytes shown as "\0", for messages.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string canonical_or_same(const std::filesystem::path& p) {
  std::error_code ec;
  auto canonical = platform::real_path(p, ec);
  return ec ? platform::path_to_utf8(p) : platform::path_to_utf8(canonical);
}

bool starts_with_components(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator adds an empty component
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Walks the folders of `relative_parent` below the game folder as far as they
// exist and refuses one that really lies outside it (a link leading out), so
// that no folder is created through such a link.
Status check_existing_folders(const std::filesystem::path& game_dir, const std::filesystem::path& relative_parent,
                              std::string_view path) {
  std::error_code missing;
  const std::filesystem::path game_real = platform::real_path(game_dir, missing);
  if (missing) return ok();  // nothing exists below a game folder that does not exist yet
  std::filesystem::path at = game_dir;
  for (const auto& part : relative_parent) {
    if (part.empty() || part == ".") continue;
    at /= part;
    std::error_code ec;
    const auto status = platform::file_system::symlink_status(at, ec);
    if (ec || !std::filesystem::exists(status)) return ok();
    std::filesystem::path real = platform::real_path(at, ec);
    // A link whose target cannot be resolved cannot be shown to stay inside.
    if (ec && std::filesystem::is_symlink(status)) {
      return Error(fmt::format("resolved path escapes game directory: {}", path));
    }
    if (ec) return ok();
    if (!starts_with_components(real, game_real)) {
      return Error(fmt::format("resolved path escapes game directory: {}", path));
    }
  }
  return ok();
}

}  // namespace

Result<std::string> sanitize_relative_path(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  // A NUL would end the name early on disk while the state keeps the whole text.
  if (text.find('\0') != std::string::npos)
    return Error(fmt::format("NUL byte not allowed in path: {}", printable(text)));
  if (text.empty()) return Error("empty path not allowed");
  if (starts_absolute(text)) return Error(fmt::format("absolute paths not allowed: {}", text));
  for (const auto part : components(text)) {
    if (part == "..") return Error(fmt::format("path traversal not allowed: {}", text));
    if (part == ".") continue;
    if (auto fault = name_fault(part)) return Error(fmt::format("{}: {}", *fault, text));
  }
  // "sub\" names a folder, never a file.
  if (text.back() == '\\') return Error(fmt::format("path ends with a separator: {}", text));
  return text;
}

std::string_view download_relative_name(std::string_view name) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (!name.starts_with(scheme)) continue;
    name.remove_prefix(scheme.size());
    const std::size_t path_start = std::min(name.find('/'), name.size());
    name.remove_prefix(path_start);
    name = name.substr(0, std::min(name.find_first_of("?#"), name.size()));
    break;
  }
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return name;
}

Result<std::string> sanitize_download_name(std::string_view name) {
  return sanitize_relative_path(download_relative_name(name));
}

std::filesystem::path native_relative_path(std::string_view sanitized) {
  std::string text(sanitized);
  const char native = static_cast<char>(std::filesystem::path::preferred_separator);
  std::replace(text.begin(), text.end(), '\\', native);
  return platform::path_from_utf8(text);
}

Result<std::filesystem::path> resolve_in_game_dir(const std::filesystem::path& game_dir, std::string_view path) {
  ZU_TRY_ASSIGN(const std::string sanitized, sanitize_relative_path(path));
  const std::filesystem::path relative = native_relative_path(sanitized);
  const std::filesystem::path candidate = game_dir / relative;
  if (candidate.empty() || candidate == candidate.root_path()) return Error("invalid path");
  const std::filesystem::path parent = candidate.parent_path();

  ZU_TRY(check_existing_folders(game_dir, relative.parent_path(), path));

  std::error_code ignored;
  platform::file_system::create_directories(parent, ignored);

  const auto game_real = platform::path_from_utf8(canonical_or_same(game_dir));
  const auto parent_real = platform::path_from_utf8(canonical_or_same(parent.empty() ? "." : parent));
  if (!starts_with_components(parent_real, game_real)) {
    return Error(fmt::format("resolved path escapes game directory: {}", path));
  }
  return candidate;
}

std::string join_url(std::string_view base, std::string_view path) {
  if (path.starts_with("https://") || path.starts_with("http://")) return std::string(path);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  path = download_relative_name(path);
  std::string out(base);
  out.push_back('/');
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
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
