#pragma once

#include <cstddef>

namespace dobrix::testing {

// Counts the heap allocations and frees made on the current thread while it is alive. The test
// binary's global operator new and operator delete are replaced so that every form of them is
// seen; other threads are not counted. A free of a null pointer frees nothing and is not counted.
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

 private:
  std::size_t start_;
  std::size_t start_frees_;
  bool was_active_;
};

}  // namespace dobrix::testing
