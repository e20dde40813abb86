// The update and repair run: lock, manifest, plan, downloads, delivery into
// loose files and GRF archives, and the new local state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/check.h"
#include "zu/error.h"
#include "zu/hash.h"
#include "zu/progress.h"

namespace zu {

enum class ItemTarget { loose_file, grf_entry };

// How GRF archives are rewritten.
struct GrfWriteOptions {
  bool repair = false;  // set aside an archive that no longer parses
  bool atomic = false;  // through a temporary file and a rename, else in place
};

// Everything an update or repair reads besides what a check reads.
struct UpdateInputs : CheckInputs {
  std::filesystem::path work_dir;  // downloads and staged content
  bool atomic_grf_writes = false;
  // The check that has just run (the launcher's, before the update it
  // starts). When the manifest the update fetches is the one the check
  // planned from, the update starts from that plan and hashes again only
  // the files whose size or modification time changed since. Not used by
  // a repair, nor when either side does not hash (verify_hashes off).
  std::shared_ptr<const CheckOutcome> prior_check;
  // The game's programs (the client executable): while one of them runs,
  // the files it holds cannot be replaced, so the run refuses to start
  // (ErrorKind::in_use) and nothing is changed.
  std::vector<std::filesystem::path> game_programs;

  [[nodiscard]] GrfWriteOptions grf_writes() const { return {repair, atomic_grf_writes}; }
};

// How many bundles and raw files an update downloads at once.
inline constexpr std::size_t max_parallel_transfers = 4;

// Brings the game folder in line with the published manifest. A cancelled
// download ends the run with an error of kind `cancelled`. Up to
// `max_transfers` downloads run at once, ahead of the deliveries, which are
// applied one after another in plan order. The sink's `bytes` get the sums
// over all of the run's transfers.
Status run_update(const UpdateInputs& inputs, ProgressSink& sink, std::size_t max_transfers = max_parallel_transfers);

// Writes one loose file into the game folder, through a new temporary file
// beside it ("<name>.<16 random hex digits>.zupatch_tmp") and a rename. GRF
// entries go through the run's archive stage instead.
Status apply_loose_file(const UpdateInputs& inputs, std::string_view path, ByteView content);

}  // namespace zu
