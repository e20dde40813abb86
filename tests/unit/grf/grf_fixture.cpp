/*
 * Hand-builds GRF archive bytes for the tests and reads and writes whole files.
 * CraftedArchive::add_stored appends content to the data area and records where it sits, and
 * add_compressed does the same with zlib output. build lays out the 46-byte header, the data, the
 * compressed table, the table offset again and four 's' bytes. Every integer is written
 * little-endian, and u32_at reads it back the same way.
 */
#include "grf_fixture.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "grf/src/zlib_codec.h"

namespace zu::test {
namespace {

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// Per record: name length, name bytes with no terminator, three sizes, one flag byte, then the
// offset.
Bytes raw_table(const std::vector<RawRecord>& records) {
  Bytes out;
  for (const auto& r : records) {
    put_u32(out, static_cast<std::uint32_t>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    put_u32(out, r.compressed_size);
    put_u32(out, r.aligned_size);
    put_u32(out, r.real_size);
    out.push_back(r.flags);
    put_u32(out, r.offset);
  }
  return out;
}

Bytes zlib(const Bytes& bytes) { return grf_zlib::deflate(bytes).value(); }

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  // Each generator word fills four bytes; when n is not a multiple of 4 the last word is cut, so n
  // = 6 drops two bytes of the second word.
  for (std::size_t i = 0; i < n; i += 4) {
    const std::uint32_t word = rng();
    for (std::size_t k = 0; k < 4 && i + k < n; ++k) out[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  return out;
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes out(std::filesystem::file_size(path));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return out;
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::uint32_t u32_at(const Bytes& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes.at(offset + static_cast<std::size_t>(i));
  return v;
}

RawRecord& CraftedArchive::add_stored(const std::string& name, const Bytes& content) {
  const auto size = static_cast<std::uint32_t>(content.size());
  // Rounds up to a multiple of 1024 (1500 gives 2048). The offset counts the 46 header bytes
  // before the data area.
  const std::uint32_t aligned = (size + 1023) / 1024 * 1024;
  records.push_back({name, size, aligned, size, 1, static_cast<std::uint32_t>(46 + data.size())});
  data.insert(data.end(), content.begin(), content.end());
  data.resize(data.size() + (aligned - size));
  return records.back();
}

RawRecord& CraftedArchive::add_compressed(const std::string& name, const Bytes& content) {
  // add_stored set real_size to the compressed length; it is put back to the uncompressed length.
  auto& record = add_stored(name, zlib(content));
  record.real_size = static_cast<std::uint32_t>(content.size());
  record.flags = 3;
  return record;
}

Bytes CraftedArchive::build() const {
  Bytes out(signature.begin(), signature.end());
  out.resize(46);
  // A set table_offset only changes what the header and trailer say; the table is still written
  // right after the data.
  const std::uint32_t offset = table_offset.value_or(static_cast<std::uint32_t>(46 + data.size()));
  auto set_u32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  set_u32(20, offset);
  set_u32(28, count_field);
  set_u32(32, version);
  out.insert(out.end(), data.begin(), data.end());
  const Bytes compressed = table ? *table : zlib(raw_table(records));
  out.insert(out.end(), compressed.begin(), compressed.end());
  put_u32(out, offset);
  out.insert(out.end(), {'s', 's', 's', 's'});
  return out;
}

void CraftedArchive::write(const std::filesystem::path& path) const { write_bytes(path, build()); }

}  // namespace zu::test
