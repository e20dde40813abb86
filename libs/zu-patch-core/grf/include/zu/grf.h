// GRF game archives: reading an archive's index and its entries, and
// rewriting an archive with entries added or replaced.
//
// An open archive keeps the file open and holds only its index; an entry's
// stored bytes are read when needed. A rewrite streams the kept entries'
// stored bytes from the old file into the new one, so memory stays near the
// size of the table plus the new content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu {

inline constexpr std::uint8_t grf_flag_file = 1;        // the record is a file
inline constexpr std::uint8_t grf_flag_compressed = 2;  // its stored bytes are a zlib stream
inline constexpr std::uint32_t grf_new_archive_version = 0x200;

// The archive file that entries read from an archive point into.
struct GrfSource;

struct GrfEntry {
  std::string name;  // normalised (lower case, forward slashes), the same text as its key
  // The stored bytes when they are held in memory (entries made from new
  // content). Entries read from an archive leave this empty: their stored
  // bytes stay in the archive file at `offset` until they are needed.
  std::optional<Bytes> data;
  std::uint32_t compressed_size = 0;
  std::uint32_t aligned_size = 0;
  std::uint32_t real_size = 0;
  std::uint32_t offset = 0;  // in the archive it was read from; the writer assigns new ones
  std::uint8_t flags = 0;
};

// An archive's index. Copies share the open archive file, which is closed
// with the last of them.
struct GrfArchive {
  // By normalised name; std::string keys order by UTF-8 bytes, the order the
  // writer uses.
  std::map<std::string, GrfEntry> entries;
  std::uint32_t version = grf_new_archive_version;
  std::shared_ptr<const GrfSource> source;  // null for an archive built in memory
};

// Backslashes become forward slashes, then the text is lower-cased with the
// full Unicode mapping (multi-character mappings and final sigma included).
std::string normalize_entry_name(std::string_view name);

// Reads the header and the table. Errors: "read GRF {path}" over an I/O
// error, "GRF too small", "invalid GRF signature", "unsupported GRF version:
// 0x{hex}", "invalid GRF table offset", the decompressor's message,
// "truncated GRF table entry", the UTF-8 decoder's message, "GRF entry {name}
// data out of bounds". Never writes to the file.
Result<GrfArchive> open_archive(const std::filesystem::path& path);

// The bytes from the table the header names to the end of the file (the
// table, the trailer and anything after it), from the header alone: what
// an update's new table needs room for, without reading the table.
Result<std::uint64_t> table_span(const std::filesystem::path& path);

// The entry of that name in any case and with either separator, or null.
const GrfEntry* find_entry(const GrfArchive& archive, std::string_view name);

// An entry's stored bytes (compressed_size bytes), from memory or the file.
Result<Bytes> read_stored_bytes(const GrfArchive& archive, const GrfEntry& entry);

// The content of one entry of an open archive. Errors: "entry not found in
// GRF: {name}", "zlib decompress GRF entry" over the decompressor's message,
// "size mismatch for {name}: expected {n}, got {m}", "truncated uncompressed
// GRF entry".
Result<Bytes> read_entry(const GrfArchive& archive, std::string_view name);

// The BLAKE3 digest of one entry's content, streamed: the content is never
// held whole. Fails exactly where read_entry() fails, with its messages.
Result<Digest> hash_entry(const GrfArchive& archive, std::string_view name);

// Memory that hash_entries() reuses from call to call: a decompressor, a
// buffer for stored bytes and one for inflated content. One per thread.
class GrfHashScratch {
 public:
  GrfHashScratch();
  ~GrfHashScratch();
  GrfHashScratch(GrfHashScratch&&) noexcept;
  GrfHashScratch& operator=(GrfHashScratch&&) noexcept;
  GrfHashScratch(const GrfHashScratch&) = delete;
  GrfHashScratch& operator=(const GrfHashScratch&) = delete;

  struct State;  // defined where the entries are hashed

 private:
  friend std::vector<Result<Digest>> hash_entries(const GrfArchive&, std::span<const GrfEntry* const>, GrfHashScratch&);
  std::unique_ptr<State> state_;
};

// hash_entry() of several entries of the archive, in their order, with the
// same results. The stored bytes from the lowest to the end of the highest
// entry are read in one call, so the entries should lie close together (see
// group_entries_by_place()): stored entries are hashed from that read and
// compressed ones inflated whole, both in buffers `scratch` keeps for the
// next call. What that cannot do (a damaged stream, a file that shrank
// since it was opened) is read as hash_entry() reads it. Safe on several
// threads at once, each with its own scratch.
std::vector<Result<Digest>> hash_entries(const GrfArchive& archive, std::span<const GrfEntry* const> entries,
                                         GrfHashScratch& scratch);

// Indexes of `entries` in groups of neighbours in the archive file, in file
// order: each group's stored bytes lie within `span` bytes of its first
// entry's start (an entry larger than that is a group of its own). Groups
// are the unit of work when a check shares entries out among threads: their
// cost follows their bytes, not their number of entries.
std::vector<std::vector<std::size_t>> group_entries_by_place(std::span<const GrfEntry* const> entries,
                                                             std::uint64_t span);

// Opens the archive and returns the content of one entry.
Result<Bytes> read_entry(const std::filesystem::path& path, std::string_view name);

// The entry for new content: the zlib stream at level 6 (flags 3) when it is
// shorter than the content, else the content itself (flags 1); empty content
// gives sizes 0 and flags 1. Fails with "GRF entry {name} too large" for
// content that a 32-bit size cannot describe.
Result<GrfEntry> make_entry(std::string_view name, ByteView content);

// make_entry() for a thread that makes entry after entry: the compressor and
// its output room are kept from one entry to the next. Not to be shared
// between threads.
class GrfEntryMaker {
 public:
  GrfEntryMaker();
  ~GrfEntryMaker();
  GrfEntryMaker(GrfEntryMaker&&) noexcept;
  GrfEntryMaker& operator=(GrfEntryMaker&&) noexcept;
  GrfEntryMaker(const GrfEntryMaker&) = delete;
  GrfEntryMaker& operator=(const GrfEntryMaker&) = delete;

  Result<GrfEntry> make(std::string_view name, ByteView content);
  // The same entry; content kept as it is takes these bytes, not a copy.
  Result<GrfEntry> make(std::string_view name, Bytes&& content);

  // Lets go of the output room kept for the next entry (the compressor
  // stays): for a caller that counts that room as memory in use only while
  // an entry is made.
  void release_output_room();

  struct State;  // defined where entries are made

 private:
  std::unique_ptr<State> state_;
};

// Writes the archive at `path` (creating missing parent folders): header,
// entries in name order each padded to a multiple of 1024 bytes, the level-6
// table after seven placeholder records, and the trailer. When `path` is the
// very file the archive was read from, it is rewritten in place and keeps
// its identity. Errors are the file system's, unchanged; "GRF archive too
// large" when the data area would not fit 32-bit offsets.
Status write_archive(const GrfArchive& archive, const std::filesystem::path& path);

// An archive with no entries and version 0x200.
Status create_empty_archive(const std::filesystem::path& path);

// The temporary file of an atomic rewrite: the archive's extension replaced
// by "grf.tmp" (data.grf -> data.grf.tmp, data -> data.grf.tmp).
std::filesystem::path atomic_temp_path(const std::filesystem::path& archive);

// Adds or replaces one entry (a missing archive is created). Atomic: the new
// archive is written to atomic_temp_path() and renamed over the old one; a
// failed rename leaves the archive unchanged and the complete temporary file
// behind. Otherwise the archive is rewritten in place.
Status put_entry(const std::filesystem::path& archive, std::string_view name, ByteView content, bool atomic);

struct GrfNewEntry {
  std::string_view name;
  ByteView content;
};

struct GrfPutResult {
  std::size_t applied = 0;  // entries now in the archive, counted from the first
  Status status;
};

// Several put_entry() calls in one rewrite, with the same resulting file. If
// an entry cannot be added, the entries before it are written and the result
// holds their number and that entry's error; if the archive cannot be read
// or written, nothing is applied.
GrfPutResult put_entries(const std::filesystem::path& archive, std::span<const GrfNewEntry> entries, bool atomic);

// put_entries() with each entry already made by make_entry() (or the error
// it gave), in the same order: the same resulting file, but the compression
// can be done ahead, while later entries are still on their way.
GrfPutResult put_made_entries(const std::filesystem::path& archive, std::vector<Result<GrfEntry>> made, bool atomic);

// How an update or a repair changes an archive: put_made_entries()'s
// entries and results, but an existing archive is changed copy-on-write.
// The new and replaced entries go into dead space that no entry of the
// current archive uses, or after its end; then the new table and trailer;
// a flush; then one write of the header's table offset and count inside
// its first 46 bytes, and a second flush. Until that write the file reads
// as the old archive, after it as the new one, whatever fails or stops in
// between. Bytes left after the trailer by an update cut short are cut off
// first. An update that would pass the format's 4 GiB is made as a
// compaction when the volume has room for the copy, and otherwise fails
// before anything is written ("GRF archive too large: ..."). A missing
// archive is created by write_archive(), and `atomic` writes the whole
// archive to atomic_temp_path() and renames it, as put_made_entries() does.
GrfPutResult update_made_entries(const std::filesystem::path& archive, std::vector<Result<GrfEntry>> made, bool atomic);

// update_made_entries() of entries made here, as put_entries() makes them.
GrfPutResult update_entries(const std::filesystem::path& archive, std::span<const GrfNewEntry> entries, bool atomic);

// Rewrites the archive whole (the bytes write_archive()
// gives for its entries) into atomic_temp_path() and renames it over the
// archive. A failure removes the temporary file and leaves the archive as
// it was.
Status compact_archive(const std::filesystem::path& archive);

// compact_archive() when dead space passes a quarter of the archive file and
// the volume has room for the compacted copy; otherwise, or when the
// compaction fails, the archive stays as it is and the log says why.
void compact_if_worthwhile(const std::filesystem::path& archive);

}  // namespace zu
