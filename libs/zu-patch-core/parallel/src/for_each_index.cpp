/*
 * Shares indexes among threads through one atomic counter, which a stop or an exception pushes to
 * count so that no worker starts another. The calling thread runs as worker 0 beside the helpers,
 * and the first exception caught is rethrown only after every helper is joined.
 */
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "zu/parallel.h"

namespace zu {

std::size_t hardware_threads() { return std::max(1U, std::thread::hardware_concurrency()); }

std::size_t worker_count(std::size_t count, std::size_t max_threads) {
  // With count 3 and max_threads 0 on 8 hardware threads this gives 3, so no thread starts with
  // nothing to take.
  return std::min(max_threads == 0 ? hardware_threads() : max_threads, count);
}

void for_each_index_on_workers(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work,
                               std::size_t max_threads, const std::function<bool()>& stop) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto run = [&](std::size_t worker) {
    try {
      // Each next++ hands out a distinct index; once the counter reaches count, every later fetch
      // fails the test and the worker leaves.
      for (std::size_t i = next++; i < count; i = next++) {
        if (stop && stop()) {
          next = count;
          break;
        }
        work(i, worker);
      }
    } catch (...) {
      next = count;
      const std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  const std::size_t threads = worker_count(count, max_threads);
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(run, t);
      } catch (const std::system_error&) {
        // With fewer helpers started, run(0) still takes every index left.
        break;  // no thread to spare: the others do the work
      }
    }
    run(0);
  }  // the helpers are joined here
  if (failure) std::rethrow_exception(failure);
}

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t max_threads,
                    const std::function<bool()>& stop) {
  for_each_index_on_workers(
      count, [&work](std::size_t i, std::size_t) { work(i); }, max_threads, stop);
}

}  // namespace zu
