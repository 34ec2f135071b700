#pragma once

#include <cstddef>

namespace dobrix::testing {

// Counts the heap allocations and frees made on the current thread while it is alive. The test
// binary's global operator new and operator delete are replaced so that every form of them is
// seen; other threads are not counted. A free of a null pointer frees nothing and is not counted.
// Bytes are those the allocator gives each block (its usable size), so that they are what the
// heap really holds.
class AllocCounter {
 public:
  AllocCounter();
  ~AllocCounter();
  AllocCounter(const AllocCounter&) = delete;
  AllocCounter& operator=(const AllocCounter&) = delete;

  // Allocations so far.
  std::size_t count() const;
  // Frees so far, whoever allocated the memory.
  std::size_t frees() const;
  // Bytes allocated and not yet freed since the counter started; frees of older blocks count
  // against it, so it may be negative.
  std::ptrdiff_t live_bytes() const;
  // The most that live_bytes() has been so far.
  std::ptrdiff_t peak_bytes() const;

 private:
  std::size_t start_;
  std::size_t start_frees_;
  std::ptrdiff_t start_live_;
  std::ptrdiff_t outer_peak_;
  bool was_active_;
};

}  // namespace dobrix::testing
