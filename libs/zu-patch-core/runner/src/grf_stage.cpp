#include "grf_stage.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <new>

#include "damaged_archive.h"
#include "stage_budget.h"
#include "zu/download.h"
#include "zu/grf.h"
#include "zu/parallel.h"
#include "zu/platform/file_system.h"
#include "zu/platform/unique_file.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

// Compressing more entries at once than this gains nothing more.
constexpr std::size_t max_maker_threads = 8;

// GrfEntryMaker::make() with a maker of the pool, as a result: an exception
// (out of memory) becomes the entry's error, which stops its archive's
// rewrite at that entry as a failed put would.
Result<GrfEntry> make_entry_safely(ObjectPool<GrfEntryMaker>& makers, std::string_view name, Bytes&& content) {
  try {
    auto maker = makers.take();
    auto made = maker->make(name, std::move(content));
    maker->release_output_room();  // counted only while the entry is made
    return made;
  } catch (const std::bad_alloc&) {
    return Error("out of memory");
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace

GrfStage::GrfStage(GrfWriteOptions options, std::filesystem::path spill_folder, std::size_t memory_budget)
    : options_(options),
      spill_folder_(std::move(spill_folder)),
      budget_(memory_budget),
      account_(memory_budget),
      makers_(std::min(hardware_threads(), max_maker_threads)) {}

GrfStage::~GrfStage() { clear(); }

void GrfStage::clear() {
  makers_.wait();  // no background work may outlive its item
  targets_.clear();
  account_.release(held_bytes_);
  held_bytes_ = 0;
  if (spill_.is_open()) (void)spill_.close();
  if (!spill_path_.empty()) {
    std::error_code ignored;
    platform::file_system::remove(spill_path_, ignored);
    spill_path_.clear();
  }
  spill_end_ = 0;
}

Status GrfStage::add(const std::filesystem::path& archive, std::string entry_name, ByteView content) {
  auto target = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.archive == archive; });
  if (target == targets_.end()) target = targets_.insert(targets_.end(), Target{archive, {}});
  auto item = std::make_unique<Item>(Item{std::move(entry_name), std::nullopt, std::nullopt, 0, content.size()});
  ZU_TRY(stage(*item, content));
  Item* added = target->items.emplace_back(std::move(item)).get();
  if (added->held) {
    // Its room was taken with its content; the content stays counted (the
    // entry keeps it or a shorter stream).
    makers_.push([this, added] {
      added->made = make_entry_safely(entry_makers_, added->name, std::move(*added->held));
      added->held.reset();
      account_.finish(stage_budget::compress_room(added->size));
    });
  }
  return ok();
}

Status GrfStage::stage(Item& item, ByteView content) {
  if (stage_budget::may_hold(held_bytes_, content.size(), budget_)) {
    // Waits while entries held before are still compressed with their room.
    const std::uint64_t taken = content.size() + stage_budget::compress_room(content.size());
    account_.take(taken);
    try {
      item.held = Bytes(content.begin(), content.end());
    } catch (...) {
      account_.finish(taken);
      throw;
    }
    held_bytes_ += content.size();
    return ok();
  }
  const auto failed = [this](const std::error_code& ec) {
    const auto& where = spill_path_.empty() ? spill_folder_ : spill_path_;
    return Error(ec.message()).context(fmt::format("stage GRF entries in {}", platform::path_to_utf8(where)));
  };
  if (!spill_.is_open()) {
    // A new file of this run, held open for reading and writing: never one
    // planted in advance or shared with another run.
    std::error_code ec;
    auto made = platform::create_unique_file(spill_folder_, "grf_stage", ".zupatch_tmp", ec);
    if (ec) return failed(ec);
    spill_ = std::move(made.file);
    spill_path_ = std::move(made.path);
  }
  if (auto ec = spill_.write_all_at(spill_end_, std::as_bytes(content))) return failed(ec);
  item.offset = spill_end_;
  item.digest = blake3(content);
  spill_end_ += content.size();
  return ok();
}

// The entries of items [begin, end) in order: those made in the background
// as they are, the staged ones read back and made here, on every core.
Result<std::vector<Result<GrfEntry>>> GrfStage::make_round(Target& target, std::size_t begin, std::size_t end,
                                                           const platform::File* spill) {
  std::vector<std::optional<Result<GrfEntry>>> made(end - begin);
  std::vector<std::size_t> staged;
  for (std::size_t i = begin; i < end; ++i) {
    Item& item = *target.items[i];
    if (item.made) {
      made[i - begin] = std::move(item.made);
      item.made.reset();
    } else {
      staged.push_back(i);
    }
  }
  // The round's content is counted as it is loaded; each compression takes
  // its room on top, waiting while that would pass the budget.
  MemoryAccount round_account(budget_);
  std::vector<Bytes> loaded(staged.size());
  for (std::size_t k = 0; k < staged.size(); ++k) {
    Item& item = *target.items[staged[k]];
    if (item.held) {
      loaded[k] = std::move(*item.held);
      item.held.reset();
      round_account.hold(item.size);
      continue;
    }
    if (spill == nullptr) return Error("staging file missing");
    round_account.hold(item.size);
    loaded[k].resize(static_cast<std::size_t>(item.size));
    if (auto ec = spill->read_exact_at(item.offset, std::as_writable_bytes(std::span(loaded[k])))) {
      return Error(ec.message()).context(fmt::format("read {}", platform::path_to_utf8(spill_path_)));
    }
    // The staging file sits in a folder that other programs can reach: what
    // comes back must be what was put there.
    if (const Digest got = blake3(loaded[k]); got != item.digest) {
      return Error(fmt::format("staged content of {} changed in {}: expected {}, got {}", item.name,
                               platform::path_to_utf8(spill_path_), to_hex(item.digest), to_hex(got)));
    }
  }
  for_each_index(
      staged.size(),
      [&](std::size_t k) {
        const Item& item = *target.items[staged[k]];
        const MemoryLease room(round_account, stage_budget::compress_room(item.size));
        made[staged[k] - begin] = make_entry_safely(entry_makers_, item.name, std::move(loaded[k]));
        Bytes().swap(loaded[k]);  // its entry holds what the archive needs
      },
      std::min(hardware_threads(), max_maker_threads));
  round_peak_ = std::max(round_peak_, round_account.peak());
  std::vector<Result<GrfEntry>> round;
  round.reserve(made.size());
  for (auto& m : made) round.push_back(std::move(*m));
  return round;
}

// One archive in rounds of at most the budget of content and the room to
// compress its largest entry (one entry at least); each round's entries are
// let go as soon as it is written.
Status GrfStage::write_target(Target& target, const platform::File* spill) {
  if (options_.repair) ZU_TRY(set_aside_damaged_archive(target.archive));
  std::size_t next = 0;
  while (next < target.items.size()) {
    std::size_t end = next;
    std::uint64_t round = 0;
    std::uint64_t largest_room = 0;
    while (end < target.items.size()) {
      const std::uint64_t size = target.items[end]->size;
      const std::uint64_t room = std::max(largest_room, stage_budget::compress_room(size));
      if (end != next && !stage_budget::round_takes(round, size, room, budget_)) break;
      round += size;
      largest_room = room;
      ++end;
    }
    ZU_TRY_ASSIGN(auto entries, make_round(target, next, end, spill));
    const auto put = update_made_entries(target.archive, std::move(entries), options_.atomic);
    if (!put.status.ok()) return put.status;
    next = end;
  }
  // Copy-on-write leaves the replaced entries and the old table as dead
  // space; an atomic update already wrote the archive compactly.
  if (!options_.atomic) compact_if_worthwhile(target.archive);
  return ok();
}

Status GrfStage::write_all(const std::function<bool()>& stop) {
  makers_.wait();
  Status first = ok();
  for (auto& target : targets_) {
    if (stop && stop()) {
      if (first.ok()) first = download_cancelled();
      break;
    }
    auto status = write_target(target, spill_.is_open() ? &spill_ : nullptr);
    if (!status.ok() && first.ok()) first = std::move(status);
  }
  clear();
  return first;
}

}  // namespace zu
