#pragma once

// The sound preset menu's tree (the init sound, the factory sounds by category, the user's
// preset folders and the row that adds one), what a click on a row means, and the sounds in the
// order the previous and next buttons step through them. Editor thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/library/folder_scan.h"

namespace dobrix::presets {

// What a row does. `text` is the whole built-in sound file, a view into the program's own text.
struct Act {
  enum class Kind : std::uint8_t { Embedded, File, AddFolder, RemoveFolder };

  Kind kind = Kind::Embedded;
  std::string_view text;       // Embedded
  std::filesystem::path path;  // File
  std::size_t index = 0;       // RemoveFolder: the folder's position in the stored list

  bool operator==(const Act&) const = default;
};

// One row; children only for submenus (a user folder always has its remove row), an act only
// for the others. Dim marks the two action rows.
struct Item {
  std::string label;
  std::vector<Item> children;
  std::optional<Act> act;
  bool enabled = true;
  bool dim = false;

  bool operator==(const Item&) const = default;
};

// One loadable sound, in menu order.
struct Step {
  enum class Kind : std::uint8_t { Embedded, File };

  Kind kind = Kind::Embedded;
  std::string_view text;
  std::filesystem::path path;

  bool operator==(const Step&) const = default;
};

// What a click means; RemoveFolder carries the label the folder's row shows.
struct Pick {
  enum class Kind : std::uint8_t { Embedded, File, AddFolder, RemoveFolder };

  Kind kind = Kind::Embedded;
  std::string_view text;
  std::filesystem::path path;
  std::string label;
  std::size_t index = 0;

  bool operator==(const Pick&) const = default;
};

// The tree and the folder list it was built from.
struct Cache {
  std::vector<std::filesystem::path> folders;
  std::vector<Item> tree;
};
struct CacheSlot {
  std::mutex lock;
  std::optional<Cache> cache;
};
// Created on first use and never destroyed.
CacheSlot& CACHE();

// The tree (a copy). The folder list is read on every call; the folders are scanned again only
// when it changed or `force` is set.
std::vector<Item> items(bool force);
// The tree of the last build, reading no file: what an open menu shows while it stays open. Built
// first when there is none.
std::vector<Item> last_items();
Item entry_to_item(const folders::Entry& entry);
// Every loadable sound in menu order: init, the factory sounds, then each folder's files.
std::vector<Step> steps();
// The meaning of the row at `path` of `last_items`; nothing for a submenu or a path past the
// rows.
std::optional<Pick> pick(std::span<const std::size_t> path);
// The position in `steps()` of the row at `path` of `last_items`; nothing unless it is a sound
// row.
std::optional<std::size_t> index_of(std::span<const std::size_t> path);
// The top-level row of user folder `folder`.
std::optional<std::size_t> folder_row(std::size_t folder);
// A sound file the program wrote: when the tree lists its folder or the file itself, it is
// built again, so that the menu and the steps offer what was written.
void take_up(const std::filesystem::path& file);

// The sound of a step; a file's samples are loaded from beside it where they can be.
std::optional<Sound> load_step(const Step& step);
// The first step whose sound equals `sound` for pad `slot`, pad colour, note and default macro
// names aside. Loads every step in turn.
std::optional<std::size_t> find_step(const Sound& sound, int slot);

}  // namespace dobrix::presets
