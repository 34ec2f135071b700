#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/ui_key.h"
#include "framework/utils/regular_file.h"

namespace varne {

// The toolkit's modifier state. On Linux the command modifier is Ctrl and mac_cmd stays off.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  bool operator==(const Modifiers&) const = default;
};

// A key with the modifiers it needs.
struct KeyShortcut {
  Modifiers modifiers;
  UiKey key;
  bool operator==(const KeyShortcut&) const = default;
};

// Input events of one pass; positions and distances in logical points.
struct PointerMoved {
  float x;
  float y;
};
struct PointerButton {
  float x;
  float y;
  int button;  // 0 primary, 1 secondary, 2 middle, 3 first extra, 4 second extra
  bool pressed;
  Modifiers modifiers;
};
// The pointer left the view.
struct PointerGone {};
struct Wheel {
  float dx;  // points
  float dy;
  Modifiers modifiers;
};
struct KeyEvent {
  UiKey key;
  bool pressed;
  bool repeat = false;
  Modifiers modifiers;
};
// One character.
struct TextInput {
  std::string utf8;
};
struct ModifiersEvent {
  Modifiers modifiers;
};
struct FocusLost {};

using UiEvent = std::variant<PointerMoved, PointerButton, PointerGone, Wheel, KeyEvent, TextInput,
                             ModifiersEvent, FocusLost>;

// How many of the leading events one pass can take. ImGui 1.86 reads keys and buttons as state
// (down or not), so a second change of one key or button within a pass would cancel the first:
// the batch ends before it. It also ends after a focus loss, whose clearing of held keys ImGui
// applies at the start of the pass and would take a later press with it.
std::size_t events_for_one_pass(std::span<const UiEvent> events);

// A file being dragged over the view (the path when the system gives it).
struct HoveredFile {
  std::optional<std::filesystem::path> path;
  std::string media_type;
};

// A file dropped on the view, known by its path.
struct PathDrop {
  std::filesystem::path path;
  // Reads the whole file now; a file above `max_bytes` is refused.
  FileBytes bytes(std::size_t max_bytes = kDocumentFileLimit) const;
};

// Everything one pass reads of the outside world.
struct PassInput {
  std::vector<UiEvent> events;
  float width = 1.0f;  // screen area in points from (0, 0)
  float height = 1.0f;
  double time = 0.0;  // seconds since the handler started
  float pixels_per_point = 1.0f;
  std::vector<HoveredFile> hovered_files;
  std::vector<std::shared_ptr<const PathDrop>> dropped_files;
  // Whether the editor's window has the keyboard focus (a pass without a window counts as
  // focused).
  bool window_focused = true;
};

}  // namespace varne
