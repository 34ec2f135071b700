#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ui/painter.h"
#include "instrument/core/patch.h"

namespace dobrix {

// The amount card of one modulation wire, opened on the wires overlay.
struct WireCard {
  enum class State : std::uint8_t { OpenExisting, OpenNew, Closed };

  std::size_t pad = 0;
  std::size_t row = 0;  // modulation row
  varne::Point anchor;  // centre x and bottom y of the destination's dock
  // What the wire joined when the card opened.
  ModSource source;
  ModDest dest;
  bool fresh = false;  // opened in this frame
  State state = State::Closed;

  bool open() const { return state != State::Closed; }
  bool operator==(const WireCard&) const = default;
};

}  // namespace dobrix
