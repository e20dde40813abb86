#include "grf_stage.h"

#include <fmt/format.h>

#include <algorithm>

#include "grf_batch.h"
#include "zu/grf.h"
#include "zu/platform/utf8_path.h"

namespace zu {

GrfStage::GrfStage(GrfWriteOptions options, std::filesystem::path spill_path, std::size_t memory_budget)
    : options_(options), spill_path_(std::move(spill_path)), budget_(memory_budget) {}

GrfStage::~GrfStage() { clear(); }

void GrfStage::clear() {
  targets_.clear();
  held_bytes_ = 0;
  // Also a staging file that a run cut short by a crash left behind.
  if (spill_.is_open()) (void)spill_.close();
  std::error_code ignored;
  std::filesystem::remove(spill_path_, ignored);
  spill_end_ = 0;
}

Status GrfStage::add(const std::filesystem::path& archive, std::string entry_name, ByteView content) {
  auto target = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.archive == archive; });
  if (target == targets_.end()) target = targets_.insert(targets_.end(), Target{archive, {}});
  Item item{std::move(entry_name), std::nullopt, 0, content.size()};
  ZU_TRY(stage(item, content));
  target->items.push_back(std::move(item));
  return ok();
}

Status GrfStage::stage(Item& item, ByteView content) {
  if (held_bytes_ + content.size() <= budget_) {
    item.held = Bytes(content.begin(), content.end());
    held_bytes_ += content.size();
    return ok();
  }
  const auto failed = [this](const std::error_code& ec) {
    return Error(ec.message()).context(fmt::format("stage GRF entries in {}", platform::path_to_utf8(spill_path_)));
  };
  if (!spill_.is_open()) {
    // Created, then held open for reading and writing: the bytes read back
    // are the ones written, whatever later happens to the name.
    std::error_code ec;
    auto created = platform::File::open(spill_path_, platform::OpenMode::write_truncate, ec);
    if (!ec) ec = created.close();
    if (!ec) spill_ = platform::File::open(spill_path_, platform::OpenMode::read_write, ec);
    if (ec) return failed(ec);
  }
  if (auto ec = spill_.write_all_at(spill_end_, std::as_bytes(content))) return failed(ec);
  item.offset = spill_end_;
  spill_end_ += content.size();
  return ok();
}

// One archive in rounds of at most the budget of content (one entry at
// least); held content is let go as soon as its round is written.
Status GrfStage::write_target(Target& target, const platform::File* spill) {
  if (options_.repair) ZU_TRY(set_aside_damaged_archive(target.archive));
  std::size_t next = 0;
  while (next < target.items.size()) {
    std::size_t end = next;
    std::uint64_t round = 0;
    while (end < target.items.size() && (end == next || round + target.items[end].size <= budget_)) {
      round += target.items[end].size;
      ++end;
    }
    std::vector<Bytes> loaded;
    std::vector<GrfNewEntry> entries;
    loaded.reserve(end - next);
    entries.reserve(end - next);
    for (std::size_t i = next; i < end; ++i) {
      Item& item = target.items[i];
      if (!item.held) {
        if (spill == nullptr) return Error("staging file missing");
        Bytes bytes(static_cast<std::size_t>(item.size));
        if (auto ec = spill->read_exact_at(item.offset, std::as_writable_bytes(std::span(bytes)))) {
          return Error(ec.message()).context(fmt::format("read {}", platform::path_to_utf8(spill_path_)));
        }
        loaded.push_back(std::move(bytes));
        entries.push_back({item.name, loaded.back()});
      } else {
        entries.push_back({item.name, *item.held});
      }
    }
    const auto put = put_entries(target.archive, entries, options_.atomic);
    if (!put.status.ok()) return put.status;
    for (std::size_t i = next; i < end; ++i) target.items[i].held.reset();
    next = end;
  }
  return ok();
}

Status GrfStage::write_all() {
  Status first = ok();
  for (auto& target : targets_) {
    auto status = write_target(target, spill_.is_open() ? &spill_ : nullptr);
    if (!status.ok() && first.ok()) first = std::move(status);
  }
  clear();
  return first;
}

}  // namespace zu
