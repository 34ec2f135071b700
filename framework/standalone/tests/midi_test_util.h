#pragma once

// Helpers of the MIDI thread tests: what the fake layer has open, and waiting for the thread.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/testing/fake_midi_layer.h"

namespace dobrix::varne_standalone::midi::testing {

inline std::vector<std::string> open_names(const FakeMidiLayer& layer) {
  std::vector<std::string> names;
  for (const auto& record : layer.open_connections()) names.push_back(record.source_name);
  return names;
}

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

}  // namespace dobrix::varne_standalone::midi::testing
