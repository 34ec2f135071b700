#pragma once

#include <cstdint>
#include <utility>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix::widgets {

// What an open tree menu answered this frame.
struct TreeAnswer {
  enum class Kind : std::uint8_t {
    Open,    // nothing yet
    Closed,  // a click outside every panel
    Picked,  // a leaf was clicked
  };
  Kind kind = Kind::Open;
  MenuPath path;    // the picked row's: its panel's path followed by its index
  varne::Rect row;  // the picked row as drawn

  static TreeAnswer open() { return {}; }
  static TreeAnswer closed() { return {Kind::Closed, {}, {}}; }
  static TreeAnswer picked(MenuPath path, const varne::Rect& row) {
    return {Kind::Picked, std::move(path), row};
  }
  bool operator==(const TreeAnswer&) const = default;
};

}  // namespace dobrix::widgets
