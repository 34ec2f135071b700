#pragma once

// Walks over menu rows that the kit menu and the sound preset menu share: both are trees of
// labelled rows whose leaves carry an act, and whose user folders start with a row that removes
// them.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace dobrix::menu_rows {

// Depth-first in menu order, counting the rows `counts` accepts, until the row at `target`: its
// count, or nothing when that row is not one `counts` accepts or `target` is past the rows.
template <class Item, class Counts>
std::optional<std::size_t> locate(const std::vector<Item>& rows, std::vector<std::size_t>& so_far,
                                  std::span<const std::size_t> target, std::size_t& counter,
                                  const Counts& counts) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    so_far.push_back(i);
    const Item& row = rows[i];
    if (std::equal(so_far.begin(), so_far.end(), target.begin(), target.end())) {
      if (!counts(row)) return std::nullopt;
      return counter;
    }
    if (counts(row)) ++counter;
    std::optional<std::size_t> found = locate(row.children, so_far, target, counter, counts);
    so_far.pop_back();
    if (found) return found;
  }
  return std::nullopt;
}

// The count of the row at `path` among the rows `counts` accepts, in menu order.
template <class Item, class Counts>
std::optional<std::size_t> index_of(const std::vector<Item>& rows,
                                    std::span<const std::size_t> path, const Counts& counts) {
  std::vector<std::size_t> so_far;
  std::size_t counter = 0;
  return locate(rows, so_far, path, counter, counts);
}

// The top-level row of user folder `folder`: the one whose first child removes that folder.
template <class Item>
std::optional<std::size_t> folder_row(const std::vector<Item>& tree, std::size_t folder) {
  using Kind = typename decltype(Item::act)::value_type::Kind;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::vector<Item>& children = tree[i].children;
    if (!children.empty() && children.front().act &&
        children.front().act->kind == Kind::RemoveFolder && children.front().act->index == folder) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace dobrix::menu_rows
