#pragma once

#include <cstdint>
#include <variant>

namespace varne {

// The window events the shell hands to a view's handler.
struct Resized {
  double logical_width;  // points
  double logical_height;
  std::uint32_t physical_width;  // device pixels
  std::uint32_t physical_height;
  double scale;  // device pixels per point
  bool operator==(const Resized&) const = default;
};
struct Focused {
  bool operator==(const Focused&) const = default;
};
struct Unfocused {
  bool operator==(const Unfocused&) const = default;
};
struct WillClose {
  bool operator==(const WillClose&) const = default;
};

using ShellEvent = std::variant<Resized, Focused, Unfocused, WillClose>;

// A handler's answer: the event was used, or it goes on to the host.
enum class EventAnswer : std::uint8_t { Captured, Ignored, AcceptDropCopy };

}  // namespace varne
