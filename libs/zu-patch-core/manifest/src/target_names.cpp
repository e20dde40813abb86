#include "zu/target_names.h"

#include <unordered_map>

#include "zu/grf.h"

namespace zu {
namespace {

// The next code point of UTF-8 text and its length in bytes; an invalid
// sequence is one byte that stands for itself (nullopt).
struct CodePoint {
  std::optional<char32_t> code;
  std::size_t length = 1;
};

CodePoint next_code_point(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// One code point of the Basic Multilingual Plane folded as a file system on
// Windows compares it: to its lower case when that is a single code point.
// Remembered per thread: a client's names (Korean ones, say) repeat a few
// thousand letters over tens of thousands of paths.
const std::string& fold_code_point(std::string_view utf8, char32_t code) {
  thread_local std::unordered_map<char32_t, std::string> folded;
  auto it = folded.find(code);
  if (it != folded.end()) return it->second;
  std::string lower = normalize_entry_name(utf8);
  const CodePoint first = next_code_point(lower);
  const bool single = code <= 0xFFFF && first.code && first.length == lower.size();
  return folded.emplace(code, single ? std::move(lower) : std::string(utf8)).first->second;
}

}  // namespace

std::string resolved_relative_path(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out.push_back('\\');
      out.append(part);
    }
    start = end + 1;
  }
  return out;
}

std::string loose_file_key(std::string_view path) {
  const std::string resolved = resolved_relative_path(path);
  std::string key;
  key.reserve(resolved.size());
  std::string_view rest = resolved;
  while (!rest.empty()) {
    const CodePoint cp = next_code_point(rest);
    const char lead = rest.front();
    if (cp.code && *cp.code < 0x80) {
      key.push_back(lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead - 'A' + 'a') : lead);
    } else if (cp.code) {
      key += fold_code_point(rest.substr(0, cp.length), *cp.code);
    } else {
      key.push_back(lead);
    }
    rest.remove_prefix(cp.length);
  }
  return key;
}

std::string grf_entry_key(std::string_view path) { return normalize_entry_name(resolved_relative_path(path)); }

std::string target_key(FileTarget target, const std::optional<std::string>& target_grf, std::string_view default_grf,
                       std::string_view path) {
  // NUL separates the parts: no path or archive name holds one.
  constexpr char separator = '\0';
  if (target == FileTarget::filesystem) return std::string("file") + separator + loose_file_key(path);
  const std::string_view archive = target_grf && !target_grf->empty() ? std::string_view(*target_grf) : default_grf;
  return std::string("grf") + separator + loose_file_key(archive) + separator + grf_entry_key(path);
}

std::string target_key(const ManifestFile& file, std::string_view default_grf) {
  return target_key(file.target, file.target_grf, default_grf, file.path);
}

}  // namespace zu
