#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace varne {

// Text's default size in points.
inline constexpr float kDefaultFontSize = 14.0f;

// A family of a font set: one of the two standard families, or one named by the set.
struct FontFamily {
  enum class Kind : std::uint8_t { Proportional, Monospace, Named };
  Kind kind = Kind::Proportional;
  std::string name;  // a named family's name; empty for the standard two

  static FontFamily proportional() { return {}; }
  static FontFamily monospace() { return {Kind::Monospace, {}}; }
  static FontFamily named(std::string name) { return {Kind::Named, std::move(name)}; }

  bool operator==(const FontFamily&) const = default;
};

// The font a text is drawn in: a family and a size in points.
struct FontId {
  float size = kDefaultFontSize;
  FontFamily family;

  bool operator==(const FontId&) const = default;
};

}  // namespace varne
