// An unbounded first-in first-out channel with many senders and one
// receiver. Senders never block; the receiver takes what is queued without
// waiting. A sender outliving the receiver sends into a queue nobody reads,
// which is dropped with the last handle.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zu::app {

template <class T>
class Channel {
  struct Queue {
    std::mutex mutex;
    std::deque<T> items;
  };

 public:
  class Sender {
   public:
    void send(T item) const {
      const std::lock_guard lock(queue_->mutex);
      queue_->items.push_back(std::move(item));
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
  };

  Channel() : queue_(std::make_shared<Queue>()) {}

  [[nodiscard]] Sender sender() const { return Sender(queue_); }

  // The oldest queued item, or nullopt when the queue is empty.
  std::optional<T> try_receive() {
    const std::lock_guard lock(queue_->mutex);
    if (queue_->items.empty()) return std::nullopt;
    T item = std::move(queue_->items.front());
    queue_->items.pop_front();
    return item;
  }

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace zu::app
