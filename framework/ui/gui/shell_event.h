#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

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

// The modifier keys held during an input event; meta is the Super (Windows) key.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool operator==(const KeyModifiers&) const = default;
};

enum class KeyAction : std::uint8_t { Press, Release, Repeat };

// A key went down, repeated or came up.
struct KeyInput {
  std::string key;   // W3C key value: "a", "A", "Escape", "ArrowUp", "Unidentified"…
  std::string code;  // W3C code of the physical key (US positions): "KeyA", "Digit1", "Comma"…
  KeyAction action = KeyAction::Press;
  KeyModifiers modifiers;
  std::string text;  // UTF-8 the press typed; empty for releases and keys that type nothing
  bool operator==(const KeyInput&) const = default;
};

// Pointer positions are in points, relative to the view's top-left corner.
struct MouseMoved {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const MouseMoved&) const = default;
};

enum class MouseButtonId : std::uint8_t { Left, Middle, Right, Back, Forward, Other };

struct MouseButton {
  MouseButtonId button = MouseButtonId::Left;
  bool pressed = false;
  KeyModifiers modifiers;
  bool operator==(const MouseButton&) const = default;
};

enum class WheelUnit : std::uint8_t { Lines, Pixels };

// Positive y scrolls up, positive x left.
struct MouseWheel {
  double dx = 0.0;
  double dy = 0.0;
  WheelUnit unit = WheelUnit::Lines;
  KeyModifiers modifiers;
  bool operator==(const MouseWheel&) const = default;
};
struct MouseEntered {
  bool operator==(const MouseEntered&) const = default;
};
struct MouseLeft {
  bool operator==(const MouseLeft&) const = default;
};

// What a drag carries: the paths of its files (none for a drag of something else).
struct DragData {
  std::vector<std::filesystem::path> files;
  bool operator==(const DragData&) const = default;
};

// Drag positions are in points of the window (from its content's top-left corner).
struct DragEntered {
  double x = 0.0;
  double y = 0.0;
  DragData data;
  KeyModifiers modifiers;
  bool operator==(const DragEntered&) const = default;
};
struct DragMoved {
  double x = 0.0;
  double y = 0.0;
  DragData data;
  KeyModifiers modifiers;
  bool operator==(const DragMoved&) const = default;
};
struct DragLeft {
  bool operator==(const DragLeft&) const = default;
};
struct Dropped {
  double x = 0.0;
  double y = 0.0;
  DragData data;
  KeyModifiers modifiers;
  bool operator==(const Dropped&) const = default;
};

using ShellEvent =
    std::variant<Resized, Focused, Unfocused, WillClose, KeyInput, MouseMoved, MouseButton,
                 MouseWheel, MouseEntered, MouseLeft, DragEntered, DragMoved, DragLeft, Dropped>;

// A handler's answer: the event was used, it goes on to the host (for a key: the window's own
// handler; for a drag: the drop is refused), or the drop is accepted as a copy.
enum class EventAnswer : std::uint8_t { Captured, Ignored, AcceptDropCopy };

}  // namespace varne
