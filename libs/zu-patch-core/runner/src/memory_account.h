// Bytes taken from a memory budget by several threads at once: content held
// and the compressors' room while they work. The highest sum ever taken is
// kept, so tests can see that the budget was never passed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zu {

class MemoryAccount {
 public:
  explicit MemoryAccount(std::uint64_t budget) : budget_(budget) {}
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  // Bytes the caller has already decided to keep: taken at once.
  void hold(std::uint64_t bytes);
  void release(std::uint64_t bytes);

  // Bytes for a piece of work, taken once they fit beside what is taken, or
  // once no other work is under way (an entry larger than what the budget
  // leaves must still get through, one at a time), so a wait always ends.
  // finish() ends the work and gives back `returned` of its bytes; the rest
  // stay held.
  void take(std::uint64_t bytes);
  void finish(std::uint64_t returned);

  [[nodiscard]] std::uint64_t taken() const;
  [[nodiscard]] std::uint64_t peak() const;

 private:
  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t taken_ = 0;
  std::uint64_t peak_ = 0;
  std::uint64_t working_ = 0;  // take() calls not yet finished
};

// The bytes of one piece of work, given back when the scope ends.
class MemoryLease {
 public:
  MemoryLease(MemoryAccount& account, std::uint64_t bytes) : account_(account), bytes_(bytes) { account_.take(bytes_); }
  ~MemoryLease() { account_.finish(bytes_); }
  MemoryLease(const MemoryLease&) = delete;
  MemoryLease& operator=(const MemoryLease&) = delete;

 private:
  MemoryAccount& account_;
  std::uint64_t bytes_;
};

}  // namespace zu
