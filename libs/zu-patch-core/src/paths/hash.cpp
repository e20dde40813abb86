/*
 * Provides hex encoding and decoding, BLAKE3 digests of buffers and files, and checks of a digest
 * against its hex text. Blake3Hasher keeps the library's hasher state behind a pointer. blake3(),
 * hash_file() and verify_hash() all hash through it. parse_hash_hex() turns an optionally
 * "blake3:"-prefixed string into a 32-byte Digest.
 */
#include "zu/hash.h"

#include <blake3.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>

#include "zu/platform/file.h"

namespace zu {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string describe_char(std::string_view text, std::size_t i) {
  // Show the whole UTF-8 sequence of a non-ASCII character.
  std::size_t len = 1;
  // Example: é is encoded as 0xC3 0xA9, so its lead byte gives length 2; a stray continuation byte
  // gives length 1.
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead >= 0xF0)
    len = 4;
  else if (lead >= 0xE0)
    len = 3;
  else if (lead >= 0xC0)
    len = 2;
  // The length is clamped to the text, so a sequence cut off at the end yields only the bytes that
  // are there.
  return std::string(text.substr(i, std::min(len, text.size() - i)));
}

}  // namespace

std::string to_hex(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    // Example: byte 0x3C becomes "3c"; the output is always lower case.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

Result<Bytes> decode_hex(std::string_view text) {
  // Every character is checked before the length, so "0x1" reports 'x' at position 1 rather than
  // an odd number of digits.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hex_value(text[i]) < 0) {
      return Error(fmt::format("Invalid character '{}' at position {}", describe_char(text, i), i));
    }
  }
  if (text.size() % 2 != 0) return Error("Odd number of digits");
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
  }
  return out;
}

Result<Digest> parse_hash_hex(std::string_view text) {
  constexpr std::string_view prefix = "blake3:";
  if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  auto decoded = decode_hex(text);
  if (!decoded.ok()) return std::move(decoded).error().context("invalid hash hex");
  // Example: 62 hex digits decode to 31 bytes and fail here; an empty text fails with 0.
  if (decoded->size() != 32) {
    return Error(fmt::format("hash must be 32 bytes (64 hex chars), got {}", decoded->size()));
  }
  Digest digest{};
  std::copy(decoded->begin(), decoded->end(), digest.begin());
  return digest;
}

struct Blake3Hasher::State {
  blake3_hasher hasher;
};

Blake3Hasher::Blake3Hasher() : state_(std::make_unique<State>()) { blake3_hasher_init(&state_->hasher); }
Blake3Hasher::~Blake3Hasher() = default;

void Blake3Hasher::update(ByteView bytes) { blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size()); }

Digest Blake3Hasher::finalize() const {
  Digest out{};
  blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
  return out;
}

Digest blake3(ByteView bytes) {
  Blake3Hasher hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

std::string hash_hex(ByteView bytes) { return to_hex(blake3(bytes)); }

Status verify_hash(ByteView bytes, std::string_view expected) {
  // A malformed expected hash fails before any hashing is done.
  ZU_TRY_ASSIGN(const Digest want, parse_hash_hex(expected));
  const Digest got = blake3(bytes);
  if (got != want) return Error(fmt::format("hash mismatch: expected {}, got {}", to_hex(want), to_hex(got)));
  return ok();
}

Result<Digest> hash_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return Error(ec.message());
  constexpr std::size_t chunk = std::size_t{1} << 20;
  // Left uninitialised: zeroing a whole chunk would cost more than hashing
  // the small files that make up most of a client.
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(chunk);
  Blake3Hasher hasher;
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (auto read_ec = file.read_at(offset, std::span(buffer.get(), chunk), got)) return Error(read_ec.message());
    if (got == 0) break;
    hasher.update({reinterpret_cast<const std::uint8_t*>(buffer.get()), got});
    offset += got;
    // A read shorter than a chunk is taken as the end of the file: a 2.5 MiB file takes reads of
    // 1, 1 and 0.5 MiB, and an empty file stops at the first read and hashes no bytes.
    if (got < chunk) break;
  }
  return hasher.finalize();
}

}  // namespace zu
