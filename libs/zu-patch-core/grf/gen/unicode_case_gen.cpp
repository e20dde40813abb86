// Build-time generator of the lower-case tables used by GRF entry names.
//
//   unicode_case_gen UnicodeData.txt SpecialCasing.txt DerivedCoreProperties.txt OUT.cpp
//
// Reads the Unicode character database and writes a C++ source holding the
// full lower-case mapping (simple mappings, overridden by the unconditional
// multi-character ones) and the Cased and Case_Ignorable ranges that the
// final-sigma rule needs. Conditional mappings other than final sigma are
// language-specific and left out.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using CodePoints = std::vector<std::uint32_t>;

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Splits a data line (comment removed) at ';' into trimmed fields.
std::vector<std::string> fields_of(std::string line) {
  if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ';')) out.push_back(trim(field));
  if (!line.empty() && line.back() == ';') out.emplace_back();
  return out;
}

std::uint32_t parse_code(const std::string& hex) { return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)); }

CodePoints parse_codes(const std::string& text) {
  CodePoints out;
  std::istringstream in(text);
  std::string hex;
  while (in >> hex) out.push_back(parse_code(hex));
  return out;
}

bool open_input(std::ifstream& in, const char* path) {
  in.open(path);
  if (!in) std::cerr << "unicode_case_gen: cannot read " << path << "\n";
  return static_cast<bool>(in);
}

// Field 13 of UnicodeData.txt: the simple lower-case mapping.
bool read_simple_lower(const char* path, std::map<std::uint32_t, CodePoints>& lower) {
  std::ifstream in;
  if (!open_input(in, path)) return false;
  std::string line;
  while (std::getline(in, line)) {
    const auto f = fields_of(line);
    if (f.size() < 14 || f[13].empty()) continue;
    lower[parse_code(f[0])] = {parse_code(f[13])};
  }
  return true;
}

// SpecialCasing.txt: "code; lower; title; upper; (conditions;)? # comment".
// Unconditional entries replace the simple mapping.
bool read_special_lower(const char* path, std::map<std::uint32_t, CodePoints>& lower) {
  std::ifstream in;
  if (!open_input(in, path)) return false;
  std::string line;
  while (std::getline(in, line)) {
    const auto f = fields_of(line);
    if (f.size() < 4) continue;
    if (f.size() >= 5 && !f[4].empty()) continue;  // conditional: final sigma is coded by hand
    const auto code = parse_code(f[0]);
    auto mapped = parse_codes(f[1]);
    if (mapped.size() == 1 && mapped[0] == code) {
      lower.erase(code);
    } else {
      lower[code] = std::move(mapped);
    }
  }
  return true;
}

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// DerivedCoreProperties.txt: "first..last ; Property # comment".
bool read_property(const char* path, const std::string& property, Ranges& out) {
  std::ifstream in;
  if (!open_input(in, path)) return false;
  std::string line;
  std::map<std::uint32_t, std::uint32_t> ranges;
  while (std::getline(in, line)) {
    const auto f = fields_of(line);
    if (f.size() < 2 || f[1] != property) continue;
    const auto dots = f[0].find("..");
    const auto first = parse_code(f[0].substr(0, dots));
    const auto last = dots == std::string::npos ? first : parse_code(f[0].substr(dots + 2));
    ranges[first] = last;
  }
  for (const auto& [first, last] : ranges) {
    if (!out.empty() && out.back().second + 1 == first) {
      out.back().second = last;
    } else {
      out.emplace_back(first, last);
    }
  }
  return !out.empty();
}

void write_ranges(std::ostream& out, const char* name, const Ranges& ranges) {
  out << "constexpr CodeRange " << name << "[] = {\n";
  for (const auto& [first, last] : ranges)
    out << "    {0x" << std::hex << first << ", 0x" << last << std::dec << "},\n";
  out << "};\n\n";
}

void write_source(std::ostream& out, const std::map<std::uint32_t, CodePoints>& lower, const Ranges& cased,
                  const Ranges& ignorable) {
  out << "// Generated at build time by unicode_case_gen from the Unicode character database.\n"
         "// Do not edit.\n"
         "#include \"unicode_case.h\"\n\n"
         "namespace zu::unicode {\n"
         "namespace {\n\n"
         "constexpr LowerMapping kLower[] = {\n";
  for (const auto& [code, mapped] : lower) {
    out << "    {0x" << std::hex << code << ", {";
    for (std::size_t i = 0; i < 3; ++i) out << (i ? ", " : "") << "0x" << (i < mapped.size() ? mapped[i] : 0);
    out << std::dec << "}, " << mapped.size() << "},\n";
  }
  out << "};\n\n";
  write_ranges(out, "kCased", cased);
  write_ranges(out, "kCaseIgnorable", ignorable);
  out << "}  // namespace\n\n"
         "std::span<const LowerMapping> lower_mappings() { return kLower; }\n"
         "std::span<const CodeRange> cased_ranges() { return kCased; }\n"
         "std::span<const CodeRange> case_ignorable_ranges() { return kCaseIgnorable; }\n\n"
         "}  // namespace zu::unicode\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: unicode_case_gen UnicodeData.txt SpecialCasing.txt DerivedCoreProperties.txt OUT.cpp\n";
    return 2;
  }
  std::map<std::uint32_t, CodePoints> lower;
  Ranges cased;
  Ranges ignorable;
  if (!read_simple_lower(argv[1], lower) || !read_special_lower(argv[2], lower) ||
      !read_property(argv[3], "Cased", cased) || !read_property(argv[3], "Case_Ignorable", ignorable)) {
    return 1;
  }
  for (const auto& [code, mapped] : lower) {
    if (mapped.empty() || mapped.size() > 3) {
      std::cerr << "unicode_case_gen: unexpected mapping length for U+" << std::hex << code << "\n";
      return 1;
    }
  }
  // Write beside the target and rename, so an interrupted run never leaves a
  // half-written source that the build would take as up to date.
  const std::string out_path = argv[4];
  const std::string tmp_path = out_path + ".tmp";
  {
    std::ofstream out(tmp_path, std::ios::trunc);
    write_source(out, lower, cased, ignorable);
    if (!out) {
      std::cerr << "unicode_case_gen: cannot write " << tmp_path << "\n";
      return 1;
    }
  }
  std::remove(out_path.c_str());  // rename does not replace on every system
  if (std::rename(tmp_path.c_str(), out_path.c_str()) != 0) {
    std::cerr << "unicode_case_gen: cannot rename " << tmp_path << "\n";
    return 1;
  }
  return 0;
}
