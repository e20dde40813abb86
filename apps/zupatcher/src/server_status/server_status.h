// The server status shared between the status thread (writer, once per
// cycle) and the user-interface thread (reader, every frame).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace zu::app {

// Stored as these numbers; 3 is unused.
enum class StatusCode : std::uint8_t {
  online = 0,
  online_with_players = 1,  // `players` holds the count
  checking = 2,
  offline = 4,
  disabled = 5,  // no probe configured: the badge is not drawn
};

struct StatusSnapshot {
  StatusCode code = StatusCode::checking;
  std::uint32_t players = 0;

  friend bool operator==(const StatusSnapshot&, const StatusSnapshot&) = default;
};

// The slot both threads hold; the mutex is held only to copy.
class StatusSlot {
 public:
  explicit StatusSlot(StatusCode initial) : value_{initial, 0} {}

  [[nodiscard]] StatusSnapshot get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(StatusSnapshot value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }
  // Stores a code and keeps the last players count.
  void set_code(StatusCode code) {
    std::lock_guard lock(mutex_);
    value_.code = code;
  }

 private:
  mutable std::mutex mutex_;
  StatusSnapshot value_;
};

using SharedStatus = std::shared_ptr<StatusSlot>;

}  // namespace zu::app
