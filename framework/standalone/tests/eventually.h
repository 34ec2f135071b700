#pragma once

#include <chrono>
#include <thread>

namespace dobrix::varne_standalone::testing {

// True once `f` holds, checked every 10 ms for up to 30 s: room for a sanitizer build on a busy
// machine.
template <typename F>
bool eventually(F&& f) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return f();
}

}  // namespace dobrix::varne_standalone::testing
