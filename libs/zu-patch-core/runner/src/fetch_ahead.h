// The downloads of an update, up to four at a time, ahead of the runner that
// applies them one by one in plan order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zu/error.h"
#include "zu/http.h"

namespace zu {

// One file of the plan to download.
struct FetchItem {
  std::string url;
  std::filesystem::path local;
  std::optional<std::uint64_t> expected_size;  // known for raw files
};

// What the transfers of a run have received so far, summed.
struct FetchProgress {
  std::uint64_t done = 0;
  // Known once every item's size is (announced, or expected).
  std::optional<std::uint64_t> total;
};

// Pure: the run's figures from each item's (done, size). An item's bytes
// count once however often it restarted (the caller passes the most it
// reached), and the total is known only when every size is.
FetchProgress sum_fetch_progress(const std::vector<std::uint64_t>& done,
                                 const std::vector<std::optional<std::uint64_t>>& sizes);

// Starts up to `parallel` workers, each with its own client in one shared
// TransferPool, that download the items in plan order with
// download_file_resumable (its retries, limits and resume per transfer).
// The caller takes the results in plan order with wait(); destroying it (or
// stop()) cancels what is still running and joins the workers, keeping
// their partial files for a later run.
class FetchAhead {
 public:
  using MakeClient = std::function<Result<HttpClient>(std::shared_ptr<TransferPool>, std::function<bool()>)>;

  FetchAhead(std::vector<FetchItem> items, std::size_t parallel, const MakeClient& make_client);
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;
  ~FetchAhead();

  // Blocks until item `index` is downloaded (or failed) and returns its
  // outcome. Meanwhile `report` gets the run's figures about every 100 ms on
  // this thread, and once more at the end; answering false stops every
  // transfer and returns "descarga cancelada".
  Status wait(std::size_t index, const std::function<bool(const FetchProgress&)>& report);

  // The run's figures now (monotonic).
  FetchProgress progress();

  // Cancels the transfers still running and joins the workers.
  void stop();

 private:
  void work(const std::shared_ptr<TransferPool>& pool, const MakeClient& make_client);

  std::vector<FetchItem> items_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<Status>> results_;       // guarded by mutex_
  std::vector<std::uint64_t> done_;                  // guarded by mutex_; the most each item reached
  std::vector<std::optional<std::uint64_t>> sizes_;  // guarded by mutex_
  std::uint64_t reported_ = 0;                       // guarded by mutex_; never goes back
  std::size_t next_ = 0;                             // guarded by mutex_; the next item to start
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace zu
