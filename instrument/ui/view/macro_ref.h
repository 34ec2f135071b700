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

  constexpr bool operator==(const MacroRef& o) const {
    return kind == o.kind && macro == o.macro && (kind == Kind::Global || sound == o.sound);
  }
};

}  // namespace dobrix
