#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "framework/ui/painter.h"
#include "instrument/ui/view/macro_ref.h"

namespace dobrix {

// The control that MIDI learn gives the next controller number to: a macro, a snapshot-recall
// slot (0-3), or the zero-all action, the last two of the kit (no owner) or of sound `owner`.
struct LearnTarget {
  struct Macro {
    MacroRef macro;
    bool operator==(const Macro&) const = default;
  };
  struct Snap {
    std::size_t slot = 0;
    std::optional<std::size_t> owner;
    bool operator==(const Snap&) const = default;
  };
  struct Zero {
    std::optional<std::size_t> owner;
    bool operator==(const Zero&) const = default;
  };

  using Variant = std::variant<Macro, Snap, Zero>;

  Variant which;

  template <class K>
    requires std::constructible_from<Variant, K>
  constexpr LearnTarget(K kind) : which(std::move(kind)) {}

  static constexpr LearnTarget of_macro(MacroRef m) { return Macro{m}; }
  static constexpr LearnTarget snap(std::size_t i, std::optional<std::size_t> sound) {
    return Snap{i, sound};
  }
  static constexpr LearnTarget zero(std::optional<std::size_t> sound) { return Zero{sound}; }

  // The kind's payload when it is a K, else null.
  template <class K>
  constexpr const K* as() const {
    return std::get_if<K>(&which);
  }

  // Only the fields of the target's kind count: a kit macro's sound and an absent owner's sound
  // never do (each payload's own equality).
  bool operator==(const LearnTarget&) const = default;
};

// The selected learn target with the rectangle of its learn mark, renewed every frame.
struct LearnSelection {
  LearnTarget target;
  varne::Rect anchor;
  bool operator==(const LearnSelection&) const = default;
};

}  // namespace dobrix
