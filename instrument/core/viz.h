#pragma once

// The engine's read-out for the editor. For now only its time base: the engine stamps each
// sound's last trigger with it.

#include <cstdint>

namespace dobrix {

struct Viz {
  // Milliseconds since the first call in this process, on 32 bits (wrapping after about 49.7
  // days); never 0, so that 0 can mean "never". Lock-free: safe on the audio thread.
  static uint32_t now_ms();
};

}  // namespace dobrix
