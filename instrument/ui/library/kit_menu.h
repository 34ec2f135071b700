#pragma once

// The kit menu's questions that need no toolkit: the rows, what a click means, where a row's kit
// sits in the catalog's flat list, and the bank numbers and labels of the kit sources.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/ui/library/kit_catalog.h"

namespace dobrix::kits {

// What a click on a row means. RemoveFolder carries the label the folder's row shows.
struct Pick {
  enum class Kind : std::uint8_t { Basics, Demo, File, AddFolder, RemoveFolder, AssignBank };

  Kind kind = Kind::Basics;
  std::size_t index = 0;  // basics or demo kit, or folder position in the store
  std::filesystem::path path;
  std::string label;

  bool operator==(const Pick&) const = default;
};

// The rows of the kit menu (a copy), the catalog rebuilt first when needed or forced.
std::vector<Item> items(bool force);
// The rows of the last build, reading no file: what an open menu shows while it stays open. Built
// first when there is none.
std::vector<Item> last_items();
// The meaning of the row at `path` of `last_items`; nothing for a submenu or a path past the rows.
std::optional<Pick> pick(std::span<const std::size_t> path);
// The position in the catalog's flat list of the kit row at `path` of `last_items`; nothing for
// any other row.
std::optional<std::size_t> index_of(std::span<const std::size_t> path);
// The top-level row of user folder `folder`.
std::optional<std::size_t> folder_row(std::size_t folder);
// A kit file the program wrote: when the catalog lists its folder or the file itself, it is
// built again, so that the menu, the kit steps and program changes give what was written.
// Whether it was built again.
bool take_up(const std::filesystem::path& file);

// The bank number of user folder `folder`, as the last build read the store.
std::optional<std::uint8_t> bank_of(std::size_t folder);
// The label of another source that holds bank `n`, the first in key order.
std::optional<std::string> taken_by(std::size_t folder, std::uint8_t n);
// The label the menu shows for a source key; the key itself when no folder has it.
std::string label_for(const std::vector<std::filesystem::path>& folders, std::string_view key);

}  // namespace dobrix::kits
