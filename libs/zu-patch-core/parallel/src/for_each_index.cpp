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

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t max_threads,
                    const std::function<bool()>& stop) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++) {
        if (stop && stop()) {
          next = count;
          break;
        }
        work(i);
      }
    } catch (...) {
      next = count;
      const std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  const std::size_t threads = std::min(max_threads == 0 ? hardware_threads() : max_threads, count);
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(run);
      } catch (const std::system_error&) {
        break;  // no thread to spare: the others do the work
      }
    }
    run();
  }  // the helpers are joined here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zu
