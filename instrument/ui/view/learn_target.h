#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/ui/painter.h"
#include "instrument/ui/view/macro_ref.h"

namespace dobrix {

// The control that MIDI learn gives the next controller number to: a macro, a snapshot-recall
// slot (0-3), or the zero-all action, the last two of the kit (no owner) or of sound `owner`.
struct LearnTarget {
  enum class Kind : std::uint8_t { Macro, Snap, Zero };

  Kind kind = Kind::Macro;
  MacroRef macro;                    // Macro only
  std::size_t slot = 0;              // Snap only
  std::optional<std::size_t> owner;  // Snap and Zero

  static constexpr LearnTarget of_macro(MacroRef m) { return {Kind::Macro, m, 0, {}}; }
  static constexpr LearnTarget snap(std::size_t i, std::optional<std::size_t> sound) {
    return {Kind::Snap, {}, i, sound};
  }
  static constexpr LearnTarget zero(std::optional<std::size_t> sound) {
    return {Kind::Zero, {}, 0, sound};
  }

  // Only the fields of the target's kind count.
  constexpr bool operator==(const LearnTarget& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
      case Kind::Macro:
        return macro == o.macro;
      case Kind::Snap:
        return slot == o.slot && owner == o.owner;
      case Kind::Zero:
        return owner == o.owner;
    }
    return false;
  }
};

// The selected learn target with the rectangle of its learn mark, renewed every frame.
struct LearnSelection {
  LearnTarget target;
  varne::Rect anchor;
  bool operator==(const LearnSelection&) const = default;
};

}  // namespace dobrix
