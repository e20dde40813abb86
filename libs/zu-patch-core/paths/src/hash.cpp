#include "zu/hash.h"

#include <blake3.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "zu/platform/file.h"
#include "zu/platform/mapped_view.h"
#include "zu/platform/utf8.h"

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
  return std::string(text.substr(i, platform::decode_utf8_at(text, i).length));
}

}  // namespace

std::string to_hex(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

Result<Bytes> decode_hex(std::string_view text) {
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
  ZU_TRY_ASSIGN(const Digest want, parse_hash_hex(expected));
  const Digest got = blake3(bytes);
  if (got != want) return Error(fmt::format("hash mismatch: expected {}, got {}", to_hex(want), to_hex(got)));
  return ok();
}

namespace {

// Files at least this large are hashed from a read-only mapping: copying
// every byte through a buffer costs a fifth of the hashing speed. Smaller
// ones are read, since mapping and unmapping costs more than the copy.
constexpr std::uint64_t map_threshold = std::uint64_t{1} << 20;
// The file is mapped this much at a time, so the pages mapped at once (and
// the memory the process is charged for) stay the same for any file size.
constexpr std::size_t map_window = std::size_t{16} << 20;

struct GuardedUpdate {
  blake3_hasher* hasher;
  ByteView bytes;
};

void update_from_mapping(void* context) {
  auto* job = static_cast<GuardedUpdate*>(context);
  blake3_hasher_update(job->hasher, job->bytes.data(), job->bytes.size());
}

Error shrank_error() { return Error("the file became shorter while it was being read"); }

// Hashes `size` bytes of the file from mappings of map_window bytes. Nothing
// when the system cannot map the file (the caller reads it instead).
std::optional<Result<Digest>> hash_mapped(const platform::File& file, std::uint64_t size,
                                          const CancelCheck& cancelled) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  for (std::uint64_t offset = 0; offset < size;) {
    // A window takes milliseconds: a stop is seen at once, even in a file
    // of many gigabytes.
    if (cancelled && cancelled()) return Result<Digest>(hashing_cancelled());
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, map_window));
    std::error_code ec;
    const auto view = platform::MappedView::map(file, offset, n, ec);
    if (ec) {
      if (offset == 0) return std::nullopt;
      return Result<Digest>(Error(ec.message()));
    }
    GuardedUpdate job{&hasher, view.bytes()};
    if (platform::read_guarded(update_from_mapping, &job)) return Result<Digest>(shrank_error());
    offset += n;
  }
  // A file that changed size while it was hashed gives no digest: the bytes
  // hashed are neither the old content nor the new one.
  std::uint64_t now = 0;
  if (auto ec = file.size(now)) return Result<Digest>(Error(ec.message()));
  if (now != size) return Result<Digest>(Error("the file changed size while it was being read"));
  Digest out{};
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return Result<Digest>(out);
}

Result<Digest> hash_read(const platform::File& file, std::span<std::byte> buffer, const CancelCheck& cancelled) {
  if (buffer.empty()) return Error("no read buffer");
  Blake3Hasher hasher;
  std::uint64_t offset = 0;
  for (;;) {
    if (offset != 0 && cancelled && cancelled()) return hashing_cancelled();
    std::size_t got = 0;
    if (auto read_ec = file.read_at(offset, buffer, got)) return Error(read_ec.message());
    if (got == 0) break;
    hasher.update({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
    offset += got;
    if (got < buffer.size()) break;
  }
  return hasher.finalize();
}

// The open file and its size, or the error hash_file() gives.
Result<std::pair<platform::File, std::uint64_t>> open_for_hashing(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return Error(ec.message());
  std::uint64_t size = 0;
  if (auto size_ec = file.size(size)) return Error(size_ec.message());
  return std::pair{std::move(file), size};
}

}  // namespace

Error hashing_cancelled() { return Error("comprobación cancelada", ErrorKind::cancelled); }

Result<Digest> hash_file(const std::filesystem::path& path, std::span<std::byte> read_buffer,
                         const CancelCheck& cancelled) {
  ZU_TRY_ASSIGN(auto opened, open_for_hashing(path));
  auto& [file, size] = opened;
  if (size >= map_threshold) {
    if (auto mapped = hash_mapped(file, size, cancelled)) return std::move(*mapped);
  }
  return hash_read(file, read_buffer, cancelled);
}

Result<Digest> hash_file(const std::filesystem::path& path, std::span<std::byte> read_buffer) {
  return hash_file(path, read_buffer, CancelCheck{});
}

Result<Digest> hash_file(const std::filesystem::path& path) {
  ZU_TRY_ASSIGN(auto opened, open_for_hashing(path));
  auto& [file, size] = opened;
  if (size >= map_threshold) {
    if (auto mapped = hash_mapped(file, size, {})) return std::move(*mapped);
  }
  // Left uninitialised: zeroing it would cost more than hashing the small
  // files that make up most of a client. One byte more than the file, so
  // that the first read finds its end.
  const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, hash_read_buffer_size));
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(chunk);
  return hash_read(file, std::span(buffer.get(), chunk), {});
}

}  // namespace zu
