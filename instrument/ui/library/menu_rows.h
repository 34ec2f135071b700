#pragma once

// Walks over menu rows that the kit menu and the sound preset menu share: both are trees of
// labelled rows whose leaves carry an act, and whose user folders start with a row that removes
// them.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "instrument/ui/library/listed_file.h"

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

// Whether a file row of the tree, at any depth, leads to `file`.
template <class Item>
bool names_file(const std::vector<Item>& tree, const std::filesystem::path& file) {
  using Kind = typename decltype(Item::act)::value_type::Kind;
  return std::any_of(tree.begin(), tree.end(), [&](const Item& row) {
    if (row.act && row.act->kind == Kind::File && folders::same_file(row.act->path, file)) {
      return true;
    }
    return names_file(row.children, file);
  });
}

// Whether a file the program wrote belongs to the tree built from `folders`: it lies below one
// of them, or the tree already lists it (through a linked folder, say), so the tree is stale.
template <class Item>
bool holds_file(const std::vector<std::filesystem::path>& folders, const std::vector<Item>& tree,
                const std::filesystem::path& file) {
  return folders::lies_below(folders, file) || names_file(tree, file);
}

}  // namespace dobrix::menu_rows
