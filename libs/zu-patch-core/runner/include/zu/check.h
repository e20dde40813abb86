// The client check: which published files must be delivered, decided
// without changing any game file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zu/error.h"
#include "zu/hash.h"
#include "zu/manifest.h"
#include "zu/platform/file_stamp.h"
#include "zu/state.h"

namespace zu {

// Everything a check reads: the folders, where the manifest comes from and
// how the files are compared with it. The caller resolves the folders and
// the URLs (see build_config.h and state.h).
struct CheckInputs {
  std::filesystem::path game_dir = ".";
  std::filesystem::path state_file;        // state.json
  std::vector<std::string> manifest_urls;  // tried in order
  std::string public_key_hex;
  std::string extra_ca_file;  // trusted besides the system store; empty: none
  std::string default_grf;    // the archive of GRF items that name none
  bool verify_hashes = true;  // re-hash files whose recorded hash matches
  bool repair = false;        // ignore the recorded hashes, hash every file
  // Asked while the manifest is fetched and while files are hashed (from
  // the hashing threads): true ends the check with an error of kind
  // `cancelled` (the launcher closing, Ctrl-C). None: never cancelled.
  CancelCheck cancelled;
};

// A manifest file that must be delivered.
using PendingFile = ManifestFile;

// A file's size and last modification time, at the system's full
// resolution. Taken before its content is hashed: any later write changes
// one of them.
using FileStamp = platform::FileStamp;

// The stamp of a regular file, or nothing when it cannot be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

// Per manifest file: the stamp of the file (a loose file) or of its archive
// (a GRF item) when the plan found its content equal to the manifest's;
// nothing for a file that is pending or whose content was not hashed.
using IntactStamps = std::vector<std::optional<FileStamp>>;

struct CheckOutcome {
  Manifest manifest;
  std::uint64_t pending_count = 0;
  std::uint64_t pending_bytes = 0;
  std::uint32_t installed_version = 0;
  std::vector<PendingFile> pending;  // the plan itself, for tools that list it
  IntactStamps intact;               // what an update started right after may trust
};

// Fetches and verifies the manifest, loads the local state and plans. Nothing
// is written but the folders the safe-path routine creates.
Result<CheckOutcome> check_client(const CheckInputs& inputs);

// The plan, in manifest order. A file that cannot be examined is pending;
// the only error is a cancel (`inputs.cancelled`). Each GRF archive is
// opened at most once.
// `intact`, when given, receives the stamps of the files found intact.
Result<std::vector<PendingFile>> plan_updates(const CheckInputs& inputs, std::span<const ManifestFile> files,
                                              const LocalState& state, IntactStamps* intact = nullptr);

// The plan of an update that follows the check `prior` made from the same
// manifest (`files` are its files): the check's pending files stay pending
// without being looked at again, a file it found intact stays so when its
// stamp (or its archive's) is unchanged, and every other file is planned
// as plan_updates() does. Only a check that hashed (verify_hashes on) may
// be the prior one; the caller compares the manifests.
Result<std::vector<PendingFile>> plan_updates_since(const CheckInputs& inputs, std::span<const ManifestFile> files,
                                                    const LocalState& state, const CheckOutcome& prior);

// For a loose file: whether it exists with the manifest size. GRF entries
// have no quick test and always pass.
bool quick_check(const std::filesystem::path& game_dir, const ManifestFile& file);

// The state key of a manifest path: forward slashes become backslashes.
std::string state_key(std::string_view path);

// The archive a GRF item lives in: the game folder joined with its archive
// name when one is given and not empty, else with the configured default
// archive; the name passes the safe-path routines.
Result<std::filesystem::path> grf_archive_path(const std::filesystem::path& game_dir, std::string_view default_grf,
                                               const std::optional<std::string>& name);

// The entry name of a GRF item: backslashes become forward slashes.
std::string grf_entry_name(std::string_view path);

}  // namespace zu
