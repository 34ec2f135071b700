#pragma once

#include <cstdint>

namespace varne {

enum class ProcessMode : std::uint8_t {
  Realtime = 0,
  Buffered = 1,  // carried through unchanged; no host of ours produces it
  Offline = 2,
};

}  // namespace varne
