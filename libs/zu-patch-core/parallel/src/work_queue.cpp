#include "zu/work_queue.h"

#include <system_error>

#include "zu/parallel.h"

namespace zu {

WorkQueue::WorkQueue(std::size_t max_threads) : max_threads_(max_threads == 0 ? hardware_threads() : max_threads) {}

WorkQueue::~WorkQueue() {
  wait();
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkQueue::push(std::function<void()> task) {
  {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    // One more thread while some task would otherwise wait for one.
    if (threads_.size() < max_threads_ && threads_.size() < tasks_.size() + running_) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        // No thread to spare: the running ones take it, or this one does.
        if (threads_.empty()) {
          auto inline_task = std::move(tasks_.back());
          tasks_.pop_back();
          lock.unlock();
          inline_task();
          return;
        }
      }
    }
  }
  queued_.notify_one();
}

void WorkQueue::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void WorkQueue::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // ending, with nothing left
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    task();
    lock.lock();
    --running_;
    if (tasks_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace zu
