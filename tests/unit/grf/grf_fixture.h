// Hand-built GRF archives for the tests: every header field, data byte and
// table record is set explicitly, so broken and lying archives are easy to
// describe.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zu/hash.h"

namespace zu::test {

struct RawRecord {
  std::string name;  // stored as is (any bytes)
  std::uint32_t compressed_size = 0;
  std::uint32_t aligned_size = 0;
  std::uint32_t real_size = 0;
  std::uint8_t flags = 1;
  std::uint32_t offset = 0;
};

struct CraftedArchive {
  std::string signature = std::string("Master of Magic\0", 16);
  std::uint32_t version = 0x200;
  std::uint32_t count_field = 0;
  Bytes data;                                 // the data area, after the 46 header bytes
  std::vector<RawRecord> records;             // the table, compressed at level 6
  std::optional<Bytes> table;                 // replaces the compressed records when set
  std::optional<std::uint32_t> table_offset;  // default: 46 + data.size()

  // The record of `content` stored at the end of the data area (padded to
  // 1024 bytes), flags 1.
  RawRecord& add_stored(const std::string& name, const Bytes& content);
  // The same with `content` compressed, flags 3.
  RawRecord& add_compressed(const std::string& name, const Bytes& content);

  [[nodiscard]] Bytes build() const;
  void write(const std::filesystem::path& path) const;
};

// Serialises records without compressing them.
Bytes raw_table(const std::vector<RawRecord>& records);
Bytes zlib(const Bytes& bytes);
Bytes bytes_of(std::string_view text);
Bytes random_bytes(std::size_t n, std::uint32_t seed);
Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
std::uint32_t u32_at(const Bytes& bytes, std::size_t offset);

// A test name from a case's `label` (letters and digits kept).
template <class Case>
std::string label_of(const ::testing::TestParamInfo<Case>& param) {
  std::string name;
  for (const char c : std::string(param.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace zu::test
