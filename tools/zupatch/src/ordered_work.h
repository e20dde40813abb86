// Work made on several threads and used in order on the calling thread, with
// a bounded number of finished results waiting: publishing compresses
// bundles on every core and still writes them one after another in plan
// order, holding only a few bundles at a time.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zupatch {

// Calls make(i) for every i below `count` on up to `threads` worker threads,
// never more than `window` indexes ahead of the one being used, and hands
// each result to use(i, result) on this thread in index order. An exception
// from either stops the workers (those busy finish their index) and is
// thrown here once they have ended.
template <class T>
void make_in_parallel_use_in_order(std::size_t count, std::size_t threads, std::size_t window,
                                   const std::function<T(std::size_t)>& make,
                                   const std::function<void(std::size_t, T&)>& use) {
  if (count == 0) return;
  window = std::max<std::size_t>(window, 1);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<T>> done(count);
  std::size_t next = 0;  // the next index to make
  std::size_t used = 0;  // indexes below this were used
  bool stop = false;
  std::exception_ptr failure;

  const auto fail = [&](std::exception_ptr e) {
    const std::lock_guard lock(mutex);
    if (!failure) failure = std::move(e);
    stop = true;
    changed.notify_all();
  };
  const auto worker = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < used + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      try {
        T result = make(i);
        const std::lock_guard lock(mutex);
        done[i].emplace(std::move(result));
        changed.notify_all();
      } catch (...) {
        fail(std::current_exception());
        return;
      }
    }
  };

  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < std::max<std::size_t>(std::min(threads, count), 1); ++t) {
      try {
        workers.emplace_back(worker);
      } catch (const std::system_error&) {
        if (workers.empty()) throw;  // no thread at all: nothing would be made
        break;                       // the others do the work
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<T> result;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || done[i].has_value(); });
        if (!done[i]) break;  // stopped by a failure
        result = std::move(done[i]);
        done[i].reset();
      }
      try {
        use(i, *result);
      } catch (...) {
        fail(std::current_exception());
        break;
      }
      const std::lock_guard lock(mutex);
      used = i + 1;
      changed.notify_all();
    }
  }  // the workers are joined here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zupatch
