/*
 * Works out the disk room an update needs before it starts. update_footprint totals the raw and
 * bundled bytes and the content bound for each GRF archive. rewrite_room sizes one archive's
 * rewrite, and space_needed adds the staged share the memory budget cannot hold.
 * require_free_space then compares the total with a volume's free space. Every sum saturates at
 * UINT64_MAX instead of wrapping, so a huge figure only makes the check fail.
 */
#include "space_need.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "stage_budget.h"

namespace zu {
namespace {

// Clamps instead of wrapping: a = UINT64_MAX - 5 and b = 10 give UINT64_MAX.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// "1.5 GiB", "12.0 MiB", "900 bytes": enough to compare two figures.
std::string show_bytes(std::uint64_t bytes) {
  constexpr double mib = 1024.0 * 1024.0;
  // Example: 1610612736 bytes shows as "1.5 GiB", while 1048575 stays "1048575 bytes".
  if (bytes >= (std::uint64_t{1} << 30)) return fmt::format("{:.1f} GiB", static_cast<double>(bytes) / (mib * 1024));
  if (bytes >= (std::uint64_t{1} << 20)) return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / mib);
  return fmt::format("{} bytes", bytes);
}

}  // namespace

UpdateFootprint update_footprint(std::span<const ManifestFile> files, std::span<const PendingFile> pending) {
  UpdateFootprint footprint;
  // Bundle names come only from pending files, and the set holds each name once however many
  // pending files share it.
  std::set<std::string> bundles;
  for (const auto& file : pending) {
    if (file.delivery == DeliveryKind::bundle && file.bundle) bundles.insert(*file.bundle);
    if (file.delivery != DeliveryKind::raw) continue;
    footprint.download = saturating_add(footprint.download, file.size);
    if (file.target == FileTarget::grf) {
      auto& bytes = footprint.grf_incoming[file.target_grf];
      bytes = saturating_add(bytes, file.size);
      footprint.grf_largest = std::max(footprint.grf_largest, file.size);
    }
  }
  for (const auto& file : files) {
    // Only manifest files whose bundle a pending file named are counted here; raw files were
    // already counted above from the pending list.
    if (file.delivery != DeliveryKind::bundle || !file.bundle || !bundles.contains(*file.bundle)) continue;
    footprint.download = saturating_add(footprint.download, file.size);
    if (file.target == FileTarget::grf) {
      auto& bytes = footprint.grf_incoming[file.target_grf];
      bytes = saturating_add(bytes, file.size);
      footprint.grf_largest = std::max(footprint.grf_largest, file.size);
    }
  }
  return footprint;
}

std::uint64_t rewrite_room(std::uint64_t archive_size, std::uint64_t table_span, std::uint64_t incoming, bool atomic) {
  constexpr std::uint64_t format_limit = std::uint64_t{1} << 32;
  const std::uint64_t whole = saturating_add(archive_size, incoming);
  // Example: a 100 MiB archive with a 2 MiB table span and 10 MiB incoming needs 10 + 4 + 1 = 15
  // MiB in place, but 100 + 10 = 110 MiB when atomic.
  if (atomic || whole >= format_limit) return whole;
  return saturating_add(saturating_add(incoming, saturating_add(table_span, table_span)), std::uint64_t{1} << 20);
}

std::uint64_t space_needed(std::uint64_t download, std::uint64_t largest_rewrite, std::uint64_t grf_total,
                           std::uint64_t grf_largest, std::uint64_t memory_budget) {
  const std::uint64_t held = stage_budget::held_floor(memory_budget, grf_largest);
  // Example: a 100 MiB budget and a 10 MiB largest entry leave a held floor of about 70 MiB, since
  // compress_room takes just under 20 MiB more. With 500 MiB of GRF content, about 430 MiB is then
  // staged on disk.
  const std::uint64_t staged = grf_total > held ? grf_total - held : 0;
  return saturating_add(saturating_add(download, largest_rewrite), staged);
}

Status require_free_space(std::string_view folder, std::uint64_t needed, std::uint64_t free_bytes) {
  // Equal figures pass.
  if (free_bytes >= needed) return ok();
  std::vector<std::string> params = {std::string(folder), show_bytes(needed), show_bytes(free_bytes)};
  return Error(fmt::format("not enough disk space in {}: {} needed, {} free", params[0], params[1], params[2]),
               ErrorKind::no_space)
      .with_params(std::move(params));
}

}  // namespace zu
