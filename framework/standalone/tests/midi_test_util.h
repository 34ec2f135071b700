#pragma once

// Helpers of the MIDI thread tests: what the fake layer has open, and waiting for the thread.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/tests/eventually.h"
#include "framework/standalone/testing/fake_midi_layer.h"

namespace dobrix::varne_standalone::midi::testing {

inline std::vector<std::string> open_names(const FakeMidiLayer& layer) {
  std::vector<std::string> names;
  for (const auto& record : layer.open_connections()) names.push_back(record.source_name);
  return names;
}

using varne_standalone::testing::eventually;

}  // namespace dobrix::varne_standalone::midi::testing
