// The GRF entries an update delivers, kept until every bundle is in so that
// each archive is rewritten once. The result is byte-identical to putting
// the entries one by one in the order they were added.
//
// Memory is bounded: content is held up to a budget; beyond it an entry's
// bytes are appended to a staging file in the work folder and read back
// when its archive is rewritten. An archive whose new content exceeds the
// budget is rewritten in as few rounds as the budget allows, each round the
// same as its entries' puts, so the file is still the same.
//
// Held entries are compressed in the background as soon as they are added
// (compression is the slow part of a rewrite and cannot start before its
// entries are in), so later bundles download and decode meanwhile; the
// made entry takes over the held content (kept as it is) or replaces it
// with its shorter stream, so it never takes more room.
//
// The budget covers the compressors' room too: an entry is held only when
// its content and the room to compress it fit beside what is held (and the
// add waits for the room of entries still being compressed), and a round
// leaves room for its largest entry's compression, each compression taking
// its room before it starts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memory_account.h"
#include "zu/error.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/object_pool.h"
#include "zu/platform/file.h"
#include "zu/runner.h"
#include "zu/work_queue.h"

namespace zu {

inline constexpr std::size_t grf_stage_default_budget = std::size_t{256} << 20;

class GrfStage {
 public:
  // The staging file is created in `spill_folder` only when the budget is
  // exceeded, and removed when the stage ends.
  GrfStage(GrfWriteOptions options, std::filesystem::path spill_folder,
           std::size_t memory_budget = grf_stage_default_budget);
  ~GrfStage();
  GrfStage(const GrfStage&) = delete;
  GrfStage& operator=(const GrfStage&) = delete;

  // Copies the content (held or staged); the caller's bytes may go.
  Status add(const std::filesystem::path& archive, std::string entry_name, ByteView content);

  // Rewrites each archive, in the order they were first named, with its
  // entries. An archive that fails keeps the entries put before the failing
  // one; the other archives are still written; the first error is returned.
  // The stage is empty afterwards. Once `stop` says so, the archives not
  // yet begun are left as they are and the run's cancel error is returned.
  Status write_all(const std::function<bool()>& stop = {});

  [[nodiscard]] bool empty() const { return targets_.empty(); }
  [[nodiscard]] std::size_t held_bytes() const { return held_bytes_; }
  [[nodiscard]] std::uint64_t staged_bytes() const { return spill_end_; }
  // The most memory counted against the budget at once, while adding and
  // in any round: held content and the compressors' room.
  [[nodiscard]] std::uint64_t peak_bytes() const { return std::max(account_.peak(), round_peak_); }
  // The staging file's name, once it exists.
  [[nodiscard]] const std::filesystem::path& spill_path() const { return spill_path_; }

 private:
  struct Item {
    std::string name;
    std::optional<Bytes> held;  // else `size` bytes at `offset` of the staging file
    // make_entry() of the held content, made in the background; the content
    // is let go once it is set.
    std::optional<Result<GrfEntry>> made;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    Digest digest{};  // of the staged bytes
  };
  struct Target {
    std::filesystem::path archive;
    std::vector<std::unique_ptr<Item>> items;  // where the background work finds them
  };

  Status stage(Item& item, ByteView content);
  Result<std::vector<Result<GrfEntry>>> make_round(Target& target, std::size_t begin, std::size_t end,
                                                   const platform::File* spill);
  Status write_target(Target& target, const platform::File* spill);
  void clear();

  GrfWriteOptions options_;
  std::filesystem::path spill_folder_;
  std::filesystem::path spill_path_;
  std::size_t budget_;
  std::vector<Target> targets_;
  std::size_t held_bytes_ = 0;
  MemoryAccount account_;  // held content, and the room of those being compressed
  std::uint64_t round_peak_ = 0;
  platform::File spill_;
  std::uint64_t spill_end_ = 0;
  ObjectPool<GrfEntryMaker> entry_makers_;  // each keeps its compressor for the next entry
  WorkQueue makers_;                        // last: its threads end before the items they work on
};

}  // namespace zu
