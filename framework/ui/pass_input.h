#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/ui_key.h"

namespace varne {

// Input events of one pass; positions and distances in logical points.
struct PointerMoved {
  float x;
  float y;
};
struct PointerButton {
  int button;  // 0 primary, 1 secondary, 2 middle
  bool pressed;
};
struct Scroll {
  float dx;  // lines
  float dy;
};
struct KeyEvent {
  UiKey key;
  bool pressed;
};
struct TextInput {
  std::string utf8;
};
struct ModifiersEvent {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool super = false;
};
struct FocusLost {};

using UiEvent = std::variant<PointerMoved, PointerButton, Scroll, KeyEvent, TextInput,
                             ModifiersEvent, FocusLost>;

// A file being dragged over the view (the path when the system gives it).
struct HoveredFile {
  std::optional<std::filesystem::path> path;
  std::string media_type;
};

// A file dropped on the view.
struct PathDrop {
  std::filesystem::path path;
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
};

}  // namespace varne
