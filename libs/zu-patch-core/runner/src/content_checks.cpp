#include "content_checks.h"

#include <atomic>
#include <map>
#include <memory>

#include "zu/check.h"
#include "zu/hash.h"
#include "zu/parallel.h"

namespace zu {
namespace {

// The most bytes of an archive one unit of work hashes (unless one entry is
// larger): small enough that two threads finish within milliseconds of each
// other, large enough that mapping costs nothing beside the hashing.
constexpr std::uint64_t grf_group_span = std::uint64_t{1} << 20;

// One piece of work: a loose file, or a group of entries of one archive.
struct Unit {
  std::size_t loose_check = 0;
  const GrfArchive* archive = nullptr;  // null for a loose file
  std::vector<std::size_t> checks;      // the GRF items, in the order of `entries`
  std::vector<const GrfEntry*> entries;
};

// What one worker keeps from unit to unit.
struct Scratch {
  std::unique_ptr<std::byte[]> read_buffer;  // made on the first loose file
  GrfHashScratch grf;
};

}  // namespace

Result<std::vector<char>> contents_match(std::span<const ManifestFile> files, std::span<const ContentCheck> checks,
                                         const CancelCheck& cancelled) {
  std::vector<char> match(checks.size(), 0);
  std::vector<Digest> wants(checks.size());
  std::vector<Unit> units;
  // Per archive, its items with their entries, to be grouped by place.
  std::map<const GrfArchive*, std::pair<std::vector<std::size_t>, std::vector<const GrfEntry*>>> grf_items;
  const Digest empty = blake3(ByteView{});
  for (std::size_t c = 0; c < checks.size(); ++c) {
    const auto& check = checks[c];
    const ManifestFile& file = files[check.file];
    const auto want = parse_hash_hex(file.hash);
    if (!want.ok()) continue;
    wants[c] = *want;
    if (file.target == FileTarget::grf) {
      const bool empty_item = *want == empty;
      const GrfEntry* entry =
          check.archive == nullptr ? nullptr : find_entry(*check.archive, grf_entry_name(file.path));
      if (entry == nullptr) {
        match[c] = empty_item ? 1 : 0;
        continue;
      }
      auto& [indexes, entries] = grf_items[check.archive];
      indexes.push_back(c);
      entries.push_back(entry);
    } else if (check.loose) {
      units.push_back({c, nullptr, {}, {}});
    }
  }
  for (auto& [archive, items] : grf_items) {
    const auto& [indexes, entries] = items;
    for (const auto& group : group_entries_by_place(entries, grf_group_span)) {
      Unit unit{0, archive, {}, {}};
      for (const std::size_t g : group) {
        unit.checks.push_back(indexes[g]);
        unit.entries.push_back(entries[g]);
      }
      units.push_back(std::move(unit));
    }
  }

  std::vector<std::optional<Scratch>> scratch(worker_count(units.size(), 0));
  std::atomic<bool> stopped{false};
  const auto stop = [&] {
    if (!stopped.load(std::memory_order_relaxed) && cancelled && cancelled()) stopped = true;
    return stopped.load(std::memory_order_relaxed);
  };
  const auto hash_unit = [&](std::size_t u, std::size_t worker) {
    if (stop()) return;
    auto& mine = scratch[worker];
    if (!mine) mine.emplace();
    const Unit& unit = units[u];
    if (unit.archive == nullptr) {
      if (!mine->read_buffer) mine->read_buffer = std::make_unique_for_overwrite<std::byte[]>(hash_read_buffer_size);
      const auto digest =
          hash_file(*checks[unit.loose_check].loose, std::span(mine->read_buffer.get(), hash_read_buffer_size), stop);
      match[unit.loose_check] = digest.ok() && *digest == wants[unit.loose_check] ? 1 : 0;
      return;
    }
    const auto digests = hash_entries(*unit.archive, unit.entries, mine->grf);
    for (std::size_t i = 0; i < unit.checks.size(); ++i) {
      match[unit.checks[i]] = digests[i].ok() && *digests[i] == wants[unit.checks[i]] ? 1 : 0;
    }
  };
  // A cancel stops every worker between units and within a file.
  for_each_index_on_workers(units.size(), hash_unit, 0, stop);
  if (stopped) return hashing_cancelled();
  return match;
}

}  // namespace zu
