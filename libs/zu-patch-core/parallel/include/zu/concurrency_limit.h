// A fixed number of slots for one kind of heavy work done in several places
// at once: publishing makes a few bundles at a time, and their frames are
// compressed only while holding a slot. The compression then never runs on
// more threads than there are slots, while the bundles' lighter steps
// (reading files, signing) overlap with another bundle's compression
// instead of leaving a core idle.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace zu {

class ConcurrencyLimit {
 public:
  // At least one slot.
  explicit ConcurrencyLimit(std::size_t slots);
  ConcurrencyLimit(const ConcurrencyLimit&) = delete;
  ConcurrencyLimit& operator=(const ConcurrencyLimit&) = delete;

  // A slot held until the object goes.
  class Slot {
   public:
    explicit Slot(ConcurrencyLimit* owner) : owner_(owner) {}
    ~Slot();
    Slot(Slot&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    ConcurrencyLimit* owner_;
  };

  // Waits until a slot is free and takes it.
  [[nodiscard]] Slot acquire();

 private:
  void release();

  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t free_;
};

}  // namespace zu
