#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "framework/ui/painter.h"
#include "instrument/ui/view/macro_ref.h"

namespace dobrix {

// Which popup menu is open and for what. Two kinds are equal when they are the same menu for the
// same target, so toggling a kind closes its own menu and moves a menu of another target.
struct MenuKind {
  // The sound page's menus, each for one oscillator, FM slot, filter, LFO or modulation row.
  struct Wave {
    std::size_t osc = 0;
    bool operator==(const Wave&) const = default;
  };
  struct FmSource {
    std::size_t osc = 0;
    std::size_t slot = 0;
    bool operator==(const FmSource&) const = default;
  };
  struct FilterKind {
    std::size_t filter = 0;
    bool operator==(const FilterKind&) const = default;
  };
  struct FilterChain {
    std::size_t filter = 0;
    bool operator==(const FilterChain&) const = default;
  };
  struct LfoShape {
    std::size_t lfo = 0;
    bool operator==(const LfoShape&) const = default;
  };
  struct LfoDivision {
    std::size_t lfo = 0;
    bool operator==(const LfoDivision&) const = default;
  };
  struct ModSource {
    std::size_t row = 0;
    bool operator==(const ModSource&) const = default;
  };
  struct ModDest {
    std::size_t row = 0;
    bool operator==(const ModDest&) const = default;
  };
  struct Surface {
    bool operator==(const Surface&) const = default;
  };
  struct PressureSource {
    bool operator==(const PressureSource&) const = default;
  };
  struct Loud {
    bool operator==(const Loud&) const = default;
  };
  struct LoudFrom {
    bool operator==(const LoudFrom&) const = default;
  };
  // The status bar's sound preset, kit and scale menus.
  struct Presets {
    bool operator==(const Presets&) const = default;
  };
  struct Kits {
    bool operator==(const Kits&) const = default;
  };
  struct UiScale {
    bool operator==(const UiScale&) const = default;
  };
  // The settings page's menus.
  struct MidiDevice {
    bool operator==(const MidiDevice&) const = default;
  };
  struct MidiChannel {
    bool operator==(const MidiChannel&) const = default;
  };
  struct AudioDevice {
    bool operator==(const AudioDevice&) const = default;
  };
  struct SampleRate {
    bool operator==(const SampleRate&) const = default;
  };
  struct BufferSize {
    bool operator==(const BufferSize&) const = default;
  };
  struct LeftChannel {
    bool operator==(const LeftChannel&) const = default;
  };
  struct RightChannel {
    bool operator==(const RightChannel&) const = default;
  };
  // A macro's controller menu, and the glide menu of a sound (none: of the kit macros).
  struct MacroCc {
    MacroRef macro;
    bool operator==(const MacroCc&) const = default;
  };
  struct Glide {
    std::optional<std::size_t> sound;
    bool operator==(const Glide&) const = default;
  };
  struct KeysPlay {
    bool operator==(const KeysPlay&) const = default;
  };

  using Variant = std::variant<Wave, FmSource, FilterKind, FilterChain, LfoShape, LfoDivision,
                               ModSource, ModDest, Surface, PressureSource, Loud, LoudFrom, Presets,
                               Kits, UiScale, MidiDevice, MidiChannel, AudioDevice, SampleRate,
                               BufferSize, LeftChannel, RightChannel, MacroCc, Glide, KeysPlay>;

  Variant which;

  // Any of the kinds above converts, so callers write `view.toggle_menu(MenuKind::Wave{2}, r)`.
  template <class K>
    requires std::constructible_from<Variant, K>
  MenuKind(K kind) : which(std::move(kind)) {}

  // The kind's target when it is a K, else null.
  template <class K>
  const K* as() const {
    return std::get_if<K>(&which);
  }

  bool operator==(const MenuKind&) const = default;
};

// The open menu and the rectangle it hangs from.
struct OpenMenu {
  MenuKind kind;
  varne::Rect anchor;
  bool operator==(const OpenMenu&) const = default;
};

}  // namespace dobrix
