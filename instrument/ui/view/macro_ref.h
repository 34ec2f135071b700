#pragma once

#include <cstddef>
#include <cstdint>

namespace dobrix {

// Which macro a control means: kit macro `macro` (0-15), or macro `macro` (0-7) of sound `sound`
// (0-5). `sound` counts only for a sound macro.
struct MacroRef {
  enum class Kind : std::uint8_t { Global, Sound };

  Kind kind = Kind::Global;
  std::size_t sound = 0;
  std::size_t macro = 0;

  static constexpr MacroRef global(std::size_t m) { return {Kind::Global, 0, m}; }
  static constexpr MacroRef of_sound(std::size_t s, std::size_t m) { return {Kind::Sound, s, m}; }

  // The number widget ids carry for this macro's column: i for kit macro i, 32 + 8 s + k for
  // macro k of sound s.
  constexpr std::int64_t column_key() const {
    if (kind == Kind::Global) return static_cast<std::int64_t>(macro);
    return 32 + 8 * static_cast<std::int64_t>(sound) + static_cast<std::int64_t>(macro);
  }

  constexpr bool operator==(const MacroRef& o) const {
    return kind == o.kind && macro == o.macro && (kind == Kind::Global || sound == o.sound);
  }
};

}  // namespace dobrix
