#pragma once

#include <cstdint>

namespace varne {

// The pointer shape the user interface asks for in a pass. Recorded only: nothing sets the
// system cursor from it yet.
enum class CursorIcon : std::uint8_t {
  Default,
  PointingHand,
  Grab,
  Grabbing,
  ResizeHorizontal,
  ResizeVertical,
  Text,
  NotAllowed,
};

}  // namespace varne
