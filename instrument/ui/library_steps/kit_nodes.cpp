/*
 * Builds tree-menu nodes from kit menu rows in two passes over each list. The first pass sizes the
 * number column, the second fills in the nodes and calls itself for the children, so a submenu
 * gets a column width of its own.
 */
#include "instrument/ui/library_steps/kit_nodes.h"

#include <algorithm>
#include <string>

namespace dobrix::kits {

namespace {

std::size_t digit_count(std::uint8_t n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Text wider than the column gets no padding; the comparison keeps the unsigned subtraction from
// wrapping.
std::string right_aligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

std::vector<widgets::MenuNode> to_nodes(const std::vector<Item>& rows,
                                        std::optional<std::size_t> marked) {
  std::size_t width = 0;
  for (const Item& row : rows) {
    if (row.number.kind == RowNumber::Kind::Assigned) {
      width = std::max(width, digit_count(row.number.value));
    } else if (row.number.kind == RowNumber::Kind::Unassigned) {
      // Three is also the longest number a byte can have, so this never narrows the column. Rows 5
      // and 42 alone give width 2 and the prefixes " 5 " and "42 ".
      width = 3;
    }
  }
  std::vector<widgets::MenuNode> nodes;
  nodes.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Item& row = rows[i];
    widgets::MenuNode node;
    node.label = row.label;
    if (width > 0) {
      switch (row.number.kind) {
        case RowNumber::Kind::Assigned:
          node.prefix = right_aligned(std::to_string(row.number.value), width) + " ";
          break;
        case RowNumber::Kind::Unassigned:
          node.prefix = right_aligned("---", width) + " ";
          break;
        case RowNumber::Kind::Blank:
          node.prefix = std::string(width + 1, ' ');
          break;
      }
    }
    node.children = to_nodes(row.children, std::nullopt);
    node.enabled = row.enabled;
    node.dimmed = row.dim;
    node.checked = marked == i;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace dobrix::kits
