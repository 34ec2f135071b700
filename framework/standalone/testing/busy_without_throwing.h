#pragma once

#include <chrono>
#include <functional>

namespace dobrix::varne_standalone::testing {

// Work that may not throw, as a plug-in's processing often is, for `span`; it calls out (the
// stand-in for the work) so that the compiler gives it the table that ends the process when an
// unwinding meets it.
[[gnu::noinline]] inline void busy_without_throwing(const std::function<void()>& step,
                                                    std::chrono::milliseconds span) noexcept {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) step();
}

}  // namespace dobrix::varne_standalone::testing
