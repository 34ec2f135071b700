#pragma once

#include <concepts>
#include <utility>
#include <variant>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix::widgets {

// What a tree menu answers in one frame.
struct TreeAnswer {
  // Nothing happened that ends the menu.
  struct Open {
    bool operator==(const Open&) const = default;
  };
  // A click outside every panel.
  struct Closed {
    bool operator==(const Closed&) const = default;
  };
  // A leaf was clicked: its panel's path followed by its index, and the row as drawn.
  struct Picked {
    MenuPath path;
    varne::Rect row;
    bool operator==(const Picked&) const = default;
  };

  using Variant = std::variant<Open, Closed, Picked>;
  Variant which;

  template <class K>
  requires std::constructible_from<Variant, K> TreeAnswer(K kind) : which(std::move(kind)) {}

  template <class K>
  const K* as() const {
    return std::get_if<K>(&which);
  }

  bool operator==(const TreeAnswer&) const = default;
};

}  // namespace dobrix::widgets
