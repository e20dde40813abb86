// Hashing many entries of one archive, as a check of every GRF item does:
// the stored bytes of a group of neighbouring entries are read in one call
// into a buffer that the thread keeps, stored entries are hashed from it,
// and compressed ones are inflated whole into a second kept buffer. Reading
// beats a mapping here: a mapping pays a page fault (or a populate) for
// every page on every group, which costs more than the copy. Whatever this
// pass cannot do alone (a damaged stream, an entry too large to inflate
// whole, a group too large to read at once, a file that shrank since it was
// opened) goes through hash_entry(), which gives the exact result.
#include <blake3.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "source.h"
#include "zlib_codec.h"
#include "zu/grf.h"

namespace zu {

struct GrfHashScratch::State {
  grf_zlib::WholeInflater inflater;
  std::unique_ptr<std::uint8_t[]> content;  // inflated content of the entry being hashed
  std::size_t capacity = 0;

  // Room for `size` inflated bytes, kept for the next entries.
  void reserve(std::size_t size) {
    if (size <= capacity) return;
    content = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    capacity = size;
  }

  std::unique_ptr<std::uint8_t[]> stored;  // the stored bytes of the group being hashed
  std::size_t stored_capacity = 0;

  void reserve_stored(std::size_t size) {
    if (size <= stored_capacity) return;
    stored = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    stored_capacity = size;
  }
};

GrfHashScratch::GrfHashScratch() : state_(std::make_unique<State>()) {}
GrfHashScratch::~GrfHashScratch() = default;
GrfHashScratch::GrfHashScratch(GrfHashScratch&&) noexcept = default;
GrfHashScratch& GrfHashScratch::operator=(GrfHashScratch&&) noexcept = default;

namespace {

enum class Outcome : std::uint8_t { hashed, read_instead };

// The most bytes read at once for one group; a larger group (one huge
// entry) is read entry by entry in pieces.
constexpr std::uint64_t max_group_read = std::uint64_t{64} << 20;

// Entries whose sizes allow a one-call inflate (the table gives both sizes).
constexpr std::uint64_t whole_inflate_limit = std::uint64_t{64} << 20;

bool compressed(const GrfEntry& entry) { return (entry.flags & grf_flag_compressed) != 0; }

bool inflates_whole(const GrfEntry& entry) {
  return entry.real_size <= whole_inflate_limit && entry.compressed_size <= whole_inflate_limit;
}

// The pass over the entries of one group, once their stored bytes are read.
struct GroupPass {
  std::span<const GrfEntry* const> entries;
  ByteView window;             // the stored bytes read, from the lowest entry to the end of the highest
  std::uint64_t window_start;  // their offset in the file
  GrfHashScratch::State* scratch;
  Digest* digests;
  Outcome* outcomes;
  std::size_t done = 0;
};

void digest_of(ByteView bytes, Digest& out) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  blake3_hasher_finalize(&hasher, out.data(), out.size());
}

void run_group_pass(GroupPass& pass) {
  for (; pass.done < pass.entries.size(); ++pass.done) {
    const std::size_t i = pass.done;
    const GrfEntry& entry = *pass.entries[i];
    const ByteView stored = pass.window.subspan(entry.offset - pass.window_start, entry.compressed_size);
    if (!compressed(entry)) {
      digest_of(stored.first(entry.real_size), pass.digests[i]);
      pass.outcomes[i] = Outcome::hashed;
      continue;
    }
    const std::span content(pass.scratch->content.get(), entry.real_size);
    if (!pass.scratch->inflater.inflate_exact(stored, content)) {
      pass.outcomes[i] = Outcome::read_instead;  // hash_entry() names what is wrong
      continue;
    }
    digest_of(content, pass.digests[i]);
    pass.outcomes[i] = Outcome::hashed;
  }
}

// Whether the group pass can take the entry: its stored bytes are in the
// file, cover a stored entry's real size, and a compressed one inflates in
// one call. Empty entries need no bytes at all.
bool groupable(const GrfEntry& entry) {
  if (entry.data || entry.real_size == 0) return false;
  if (compressed(entry)) return inflates_whole(entry);
  return entry.compressed_size >= entry.real_size;
}

}  // namespace

std::vector<std::vector<std::size_t>> group_entries_by_place(std::span<const GrfEntry* const> entries,
                                                             std::uint64_t span) {
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entries[a]->offset < entries[b]->offset; });
  std::vector<std::vector<std::size_t>> groups;
  std::uint64_t group_start = 0;
  for (const std::size_t i : order) {
    const GrfEntry& entry = *entries[i];
    const std::uint64_t end = std::uint64_t{entry.offset} + entry.compressed_size;
    if (groups.empty() || end - group_start > span) {
      groups.emplace_back();
      group_start = entry.offset;
    }
    groups.back().push_back(i);
  }
  return groups;
}

std::vector<Result<Digest>> hash_entries(const GrfArchive& archive, std::span<const GrfEntry* const> entries,
                                         GrfHashScratch& scratch) {
  const std::size_t count = entries.size();
  std::vector<Digest> digests(count);
  std::vector<Outcome> outcomes(count, Outcome::read_instead);

  // The group pass takes the entries it can, from one read of the bytes
  // from the lowest to the end of the highest of them.
  std::vector<const GrfEntry*> grouped;
  std::vector<std::size_t> grouped_index;
  std::uint64_t low = UINT64_MAX;
  std::uint64_t high = 0;
  std::size_t largest_inflate = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const GrfEntry& entry = *entries[i];
    if (entry.real_size == 0) {
      digest_of({}, digests[i]);
      outcomes[i] = Outcome::hashed;
      continue;
    }
    if (!archive.source || !groupable(entry)) continue;
    grouped.push_back(&entry);
    grouped_index.push_back(i);
    low = std::min<std::uint64_t>(low, entry.offset);
    high = std::max<std::uint64_t>(high, std::uint64_t{entry.offset} + entry.compressed_size);
    if (compressed(entry)) largest_inflate = std::max<std::size_t>(largest_inflate, entry.real_size);
  }

  if (!grouped.empty() && high <= archive.source->size && high - low <= max_group_read) {
    auto& state = *scratch.state_;
    state.reserve(largest_inflate);
    state.reserve_stored(static_cast<std::size_t>(high - low));
    const std::span stored(state.stored.get(), static_cast<std::size_t>(high - low));
    // A read that fails (the file shrank since it was opened) leaves every
    // entry to be read alone: that read reports what is wrong.
    if (!archive.source->file.read_exact_at(low, std::as_writable_bytes(stored))) {
      std::vector<Digest> pass_digests(grouped.size());
      std::vector<Outcome> pass_outcomes(grouped.size(), Outcome::read_instead);
      GroupPass pass{grouped, stored, low, &state, pass_digests.data(), pass_outcomes.data()};
      run_group_pass(pass);
      for (std::size_t m = 0; m < pass.done; ++m) {
        digests[grouped_index[m]] = pass_digests[m];
        outcomes[grouped_index[m]] = pass_outcomes[m];
      }
    }
  }

  std::vector<Result<Digest>> results;
  results.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (outcomes[i] == Outcome::hashed) {
      results.emplace_back(digests[i]);
    } else {
      results.push_back(hash_entry(archive, entries[i]->name));
    }
  }
  return results;
}

}  // namespace zu
