// Tasks run in the background on a few threads while the caller goes on,
// for work whose results are only needed later (compressing delivered
// entries while the next bundles download).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zu {

class WorkQueue {
 public:
  // Up to `max_threads` threads (0: one per hardware thread), started as
  // tasks arrive.
  explicit WorkQueue(std::size_t max_threads = 0);
  // Waits for every task pushed.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues a task; it must not throw. When no thread can be started at all,
  // the task runs here, before push returns.
  void push(std::function<void()> task);

  // Returns once every task pushed so far has finished.
  void wait();

 private:
  void serve();

  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable queued_;  // a task arrived, or the queue is ending
  std::condition_variable idle_;    // nothing queued and nothing running
  std::deque<std::function<void()>> tasks_;
  std::size_t running_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zu
