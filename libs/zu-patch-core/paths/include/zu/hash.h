// Content hashes: BLAKE3 digests, their hexadecimal text, and streaming
// hashing of files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"

namespace zu {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lowercase hexadecimal text, two characters per byte.
std::string to_hex(ByteView bytes);

// Decodes hexadecimal text (either case). Errors: "Odd number of digits",
// "Invalid character 'g' at position 5".
Result<Bytes> decode_hex(std::string_view text);

// Reads a hash text from a manifest: optional "blake3:" prefix, then 64 hex
// digits in either case.
Result<Digest> parse_hash_hex(std::string_view text);

Digest blake3(ByteView bytes);
std::string hash_hex(ByteView bytes);

// Succeeds when the BLAKE3 digest of `bytes` equals the expected hash text.
Status verify_hash(ByteView bytes, std::string_view expected);

// Incremental BLAKE3 for content that arrives in pieces.
class Blake3Hasher {
 public:
  Blake3Hasher();
  ~Blake3Hasher();
  Blake3Hasher(const Blake3Hasher&) = delete;
  Blake3Hasher& operator=(const Blake3Hasher&) = delete;

  void update(ByteView bytes);
  [[nodiscard]] Digest finalize() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Hashes a file by streaming it: a large file from read-only mappings of a
// fixed window, a small one (or one the system cannot map) through one read
// buffer; memory does not grow with the file. The error is the file system's
// message, or "the file became shorter while it was being read" / "the file
// changed size while it was being read" when another program changed a
// mapped file (never a crash).
Result<Digest> hash_file(const std::filesystem::path& path);

// The same, reading a file that is not mapped through `read_buffer`, which
// the caller keeps from file to file (one per thread): a check of tens of
// thousands of small files then allocates no buffer per file.
Result<Digest> hash_file(const std::filesystem::path& path, std::span<std::byte> read_buffer);

// Asked between the pieces of a long hashing (every mapped window, every
// read), possibly from several threads at once: true stops the hashing with
// hashing_cancelled(). An empty one never stops it.
using CancelCheck = std::function<bool()>;

// The same, stopping when `cancelled` says so.
Result<Digest> hash_file(const std::filesystem::path& path, std::span<std::byte> read_buffer,
                         const CancelCheck& cancelled);

// The error of a hashing the player stopped: kind `cancelled`.
Error hashing_cancelled();

// The size of the read buffer hash_file() uses: large enough that a file is
// read in a few calls.
inline constexpr std::size_t hash_read_buffer_size = std::size_t{1} << 20;

}  // namespace zu
