// Patch bundles ("zupatch" files): a header, a table of entries, one blob of
// zstd frames holding every entry's content, and an optional Ed25519
// signature over everything before it. `read_bundle` checks a whole bundle
// before it hands out any entry; `write_bundle` produces the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/hash.h"
#include "zu/signature.h"

namespace zu {

// Where an entry's content goes. Any non-zero kind byte in a file means a
// GRF entry.
enum class BundleEntryKind : std::uint8_t {
  loose_file = 0,  // a file under the game folder
  grf_entry = 1,   // an entry of a GRF archive
};

// One checked entry. The texts and the content are views into the Bundle that
// returned it and live as long as that Bundle.
struct BundleEntry {
  // The path exactly as stored (valid UTF-8, not yet sanitised: it must pass
  // the safe-path routines before it names a file).
  std::string_view path;
  BundleEntryKind kind = BundleEntryKind::loose_file;
  // Absent when the stored name is empty. Not sanitised either.
  std::optional<std::string_view> grf_name;
  ByteView content;
  // The stored digest, already checked to be the BLAKE3 digest of `content`.
  Digest digest{};
};

// The result of a successful read: owns the decompressed blob and the entry
// names its entries point into. Moving it keeps every view valid; copying is
// not allowed because the copies would point into the original.
class Bundle {
 public:
  Bundle(Bundle&&) noexcept;
  Bundle& operator=(Bundle&&) noexcept;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  ~Bundle();

  // In table order.
  [[nodiscard]] std::span<const BundleEntry> entries() const { return entries_; }
  // The length of the whole decompressed blob (bytes that no entry covers
  // are counted here but not kept).
  [[nodiscard]] std::uint64_t decompressed_size() const { return decompressed_size_; }
  // Whether the bundle was signed and its signature verified with the key
  // given to read_bundle. An unsigned bundle is only as trustworthy as the
  // manifest that vouches for its entries.
  [[nodiscard]] bool signature_checked() const { return signature_checked_; }

 private:
  struct Storage;
  friend class BundleBuilder;
  Bundle();

  std::unique_ptr<Storage> storage_;
  std::vector<BundleEntry> entries_;
  std::uint64_t decompressed_size_ = 0;
  bool signature_checked_ = false;
};

// Reads a whole bundle file. With a key, a signed bundle must carry a valid
// signature of that key; an unsigned bundle is read without any signature
// check. Every entry is bounds- and hash-checked before anything is returned.
// Errors (the first failing check decides): "zupatch file too small",
// "invalid zupatch magic", "unsupported zupatch version: {v}",
// "missing signature", the verifier's "invalid signature" or "invalid public
// key: ...", "invalid table offset", "truncated entry table",
// "truncated entry", "utf8 path: ...", "utf8 grf name: ...",
// "invalid compressed blob bounds", "zstd decompress: ...",
// "entry {path} out of blob bounds", "hash mismatch for entry {path}".
Result<Bundle> read_bundle(ByteView file, const std::optional<PublicKey>& key = std::nullopt);

// What the table says of one entry, before any content is decoded. The
// texts are views into the file being read.
struct BundleTableEntry {
  std::string_view path;
  BundleEntryKind kind = BundleEntryKind::loose_file;
  std::optional<std::string_view> grf_name;  // absent when the stored name is empty
  std::uint64_t size = 0;
  Digest digest{};
};

struct BundleReadOptions {
  std::optional<PublicKey> key;
  // Called once the signature (if any) and the table have been read and
  // before the blob is decoded, with whether the signature was checked; an
  // error ends the read with that error.
  std::function<Status(std::span<const BundleTableEntry>, bool signature_checked)> vet_table;
  // For a bundle whose signature was not checked: decoding stops with an
  // error as soon as the blob passes the sum of its entries' sizes, the most
  // that a table whose entries were vouched for can need.
  bool cap_unsigned_blob = false;
  // Asked between decoded pieces of the blob; false ends the read with an
  // error of kind `cancelled`.
  std::function<bool()> keep_going;
};

// read_bundle() with a table check before decoding, a cap on what an
// unsigned bundle may decode and cancellation while decoding. Further
// errors: the vetting's, "unsigned bundle blob larger than the {n} bytes its
// entries hold", "bundle reading cancelled" (kind `cancelled`).
Result<Bundle> read_bundle(ByteView file, const BundleReadOptions& options);

// One entry to write. The content is only borrowed during write_bundle.
struct BundleSource {
  std::string path;
  BundleEntryKind kind = BundleEntryKind::loose_file;
  std::string grf_name;  // empty: no GRF name
  ByteView content;
};

class ConcurrencyLimit;

struct BundleWriteOptions {
  // Signs the bundle (and sets its signed flag) with this Ed25519 seed.
  std::optional<SigningSeed> signing_seed;
  int zstd_level = 19;
  // Decompressed bytes per zstd frame; the last frame may be shorter.
  std::size_t frame_size = std::size_t{4} << 20;
  // Frames compressed at once, each on a thread of its own. Every frame is
  // compressed alone with the same parameters, so the bytes are the same
  // for any number.
  std::size_t threads = 1;
  // When set, each frame is compressed while holding one of its slots, so
  // that several bundles written at once share that many compressing
  // threads. The bytes do not change.
  ConcurrencyLimit* frame_slots = nullptr;
};

// Writes a bundle that read_bundle accepts. The output depends only on the
// entries (in their order), the options and the zstd library version, so
// an unchanged bundle is rewritten byte for byte. Identical contents are
// stored once and shared by their entries. Paths and GRF names must be
// relative paths that pass sanitize_relative_path, at most 65535 and 255
// bytes of UTF-8.
Result<Bytes> write_bundle(std::span<const BundleSource> entries, const BundleWriteOptions& options = {});

}  // namespace zu
