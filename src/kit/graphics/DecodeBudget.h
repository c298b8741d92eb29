#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kit {

// Memory that decodes running at once may take together. A decode asks for what it will hold
// before it starts and waits while others hold too much; one that alone needs more than the
// whole budget runs only when nothing else does, so two huge pictures never decode side by side.
class DecodeBudget {
 public:
  explicit DecodeBudget(std::size_t bytes) : capacity_(bytes) {}

  // The budget every picture read from a file shares.
  static DecodeBudget& shared();

  std::size_t capacity() const { return capacity_; }
  // Blocks until `bytes` fit (or nothing else is held); give it back with `release`.
  void acquire(std::size_t bytes);
  void release(std::size_t bytes);
  std::size_t inUse() const;

  // Holds a share for the life of a scope.
  class Hold {
   public:
    Hold(DecodeBudget& budget, std::size_t bytes) : budget_(budget), bytes_(bytes) { budget_.acquire(bytes_); }
    ~Hold() { budget_.release(bytes_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    DecodeBudget& budget_;
    std::size_t bytes_;
  };

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t used_ = 0;
  std::size_t holders_ = 0;
};

}  // namespace kit
