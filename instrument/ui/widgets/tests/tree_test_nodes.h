#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instrument/ui/widgets/menu_node.h"

// Menu trees for the tree menu's tests.
namespace dobrix::widgets::tree_test {

inline MenuNode leaf(std::string label) {
  MenuNode node;
  node.label = std::move(label);
  return node;
}

inline MenuNode folder(std::string label, std::vector<MenuNode> children) {
  MenuNode node = leaf(std::move(label));
  node.children = std::move(children);
  return node;
}

// "row0", "row1", … with another stem when given.
inline std::vector<MenuNode> leaves(std::size_t count, std::string_view stem = "row") {
  std::vector<MenuNode> nodes;
  for (std::size_t i = 0; i < count; ++i)
    nodes.push_back(leaf(std::string(stem) + std::to_string(i)));
  return nodes;
}

// Root rows "r0" … "r9"; row 3 a folder of "sub0" … "sub4", whose row 1 holds "deep0" and "deep1".
inline std::vector<MenuNode> two_levels() {
  std::vector<MenuNode> roots = leaves(10, "r");
  std::vector<MenuNode> sub = leaves(5, "sub");
  sub[1] = folder("sub1", leaves(2, "deep"));
  roots[3] = folder("r3", std::move(sub));
  return roots;
}

}  // namespace dobrix::widgets::tree_test
