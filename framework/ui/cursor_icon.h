#pragma once

#include <cstdint>

namespace varne {

// A pointer shape: the one the user interface asks the toolkit for in a pass (recorded only, the
// window never applies it), and the one a `NativeCursor` shows.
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
