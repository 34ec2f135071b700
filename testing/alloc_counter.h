#pragma once

#include <cstddef>

namespace dobrix::testing {

// Counts the heap allocations made on the current thread while it is alive. The test binary's
// global operator new is replaced so that every form of it is seen; other threads are not counted.
class AllocCounter {
 public:
  AllocCounter();
  ~AllocCounter();
  AllocCounter(const AllocCounter&) = delete;
  AllocCounter& operator=(const AllocCounter&) = delete;

  std::size_t count() const;

 private:
  std::size_t start_;
  bool was_active_;
};

}  // namespace dobrix::testing
