/*
 * Downloads the plan's items on worker threads while the caller takes them in order. Workers claim
 * the next index under the mutex, download it, record progress through the transfer callback, then
 * store the result and notify. wait polls every 100 ms and reports progress(), which sums the
 * per-item figures and keeps the done count from going back. stopping_ is read by each client,
 * each progress callback and each worker loop, and stop() sets it.
 */
#include "fetch_ahead.h"

#include <algorithm>
#include <chrono>

#include "zu/download.h"

namespace zu {

FetchProgress sum_fetch_progress(const std::vector<std::uint64_t>& done,
                                 const std::vector<std::optional<std::uint64_t>>& sizes) {
  FetchProgress out;
  std::uint64_t total = 0;
  bool all_known = true;
  for (std::size_t i = 0; i < done.size(); ++i) {
    out.done += done[i];
    if (i < sizes.size() && sizes[i]) {
      // Taking the larger value means an item that outgrew its size cannot leave the total below
      // done. Example: size 100 and done 120 add 120.
      total += std::max(*sizes[i], done[i]);
    } else {
      all_known = false;
    }
  }
  if (all_known) out.total = total;
  return out;
}

FetchAhead::FetchAhead(std::vector<FetchItem> items, std::size_t parallel, const MakeClient& make_client)
    : items_(std::move(items)), results_(items_.size()), done_(items_.size(), 0), sizes_(items_.size()) {
  for (std::size_t i = 0; i < items_.size(); ++i) sizes_[i] = items_[i].expected_size;
  auto pool = make_transfer_pool();
  // At least one worker, even when `parallel` is 0, and never more workers than items.
  const std::size_t count = std::min(std::max<std::size_t>(parallel, 1), items_.size());
  if (!pool.ok()) {
    // With no pool every item fails at once, so wait returns without any worker running.
    for (auto& result : results_) result = Status(pool.error());
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this, shared = *pool, make_client] { work(shared, make_client); });
  }
}

FetchAhead::~FetchAhead() { stop(); }

void FetchAhead::stop() {
  // Set before joining, so a running transfer's callback answers false and the workers mark the
  // items still unclaimed as cancelled.
  stopping_ = true;
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void FetchAhead::work(const std::shared_ptr<TransferPool>& pool, const MakeClient& make_client) {
  auto client = make_client(pool, [this] { return stopping_.load(); });
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      if (next_ >= items_.size()) return;
      index = next_++;
    }
    Status result = ok();
    if (stopping_) {
      result = download_cancelled();
    } else if (!client.ok()) {
      result = Status(client.error());
    } else {
      const FetchItem& item = items_[index];
      result = download_file_resumable(
          *client, item.url, item.local,
          [this, index](std::uint64_t done, std::optional<std::uint64_t> total) {
            {
              const std::lock_guard lock(mutex_);
              // A restart reporting fewer bytes leaves the most reached.
              done_[index] = std::max(done_[index], done);
              if (total) sizes_[index] = total;
            }
            return !stopping_.load();
          },
          item.expected_size);
    }
    const std::lock_guard lock(mutex_);
    if (result.ok()) {
      // The file as it is on disk: restarts and announced lengths aside.
      sizes_[index] = std::max(done_[index], sizes_[index].value_or(0));
      done_[index] = *sizes_[index];
    }
    results_[index] = std::move(result);
    changed_.notify_all();
  }
}

FetchProgress FetchAhead::progress() {
  const std::lock_guard lock(mutex_);
  auto figures = sum_fetch_progress(done_, sizes_);
  // reported_ keeps done from going back; the total is then raised to at least done.
  reported_ = std::max(reported_, figures.done);
  figures.done = reported_;
  if (figures.total) figures.total = std::max(*figures.total, figures.done);
  return figures;
}

Status FetchAhead::wait(std::size_t index, const std::function<bool(const FetchProgress&)>& report) {
  for (;;) {
    bool ready = false;
    {
      std::unique_lock lock(mutex_);
      // The lock is released before report runs, so workers are not blocked by it.
      ready = changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return results_[index].has_value(); });
    }
    if (!report(progress())) {
      // stop joins every worker, so this returns only after all transfers have ended.
      stop();
      return download_cancelled();
    }
    if (ready) {
      const std::lock_guard lock(mutex_);
      return *results_[index];
    }
  }
}

}  // namespace zu
