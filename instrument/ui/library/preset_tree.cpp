/*
 * Builds the preset menu as a tree of rows, caches it with the folder list it came from, and
 * answers questions by walking it. A build happens when the stored list differs from the cached
 * one or the caller forces it, while last_items hands out the cached tree so that a click is
 * matched to the rows on display. Steps are the sound rows flattened depth-first; index_of counts
 * with the same test, is_sound_row, so a row's count is its position among the steps of that tree.
 */
#include "instrument/ui/library/preset_tree.h"

#include <algorithm>
#include <map>
#include <utility>

#include "assets/factory_sounds.h"
#include "framework/utils/regular_file.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/library/menu_rows.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/sound_match.h"

namespace dobrix::presets {

namespace {

constexpr std::size_t kPresetFileLimit = varne::kDocumentFileLimit;

Item preset_action_row(std::string label, Act act) {
  Item row;
  row.label = std::move(label);
  row.act = std::move(act);
  row.dim = true;
  return row;
}

Item embedded_row(std::string_view label, std::string_view text) {
  Item row;
  row.label = std::string(label);
  row.act = Act{Act::Kind::Embedded, text, {}, 0};
  return row;
}

std::vector<Item> build_tree(const std::vector<std::filesystem::path>& folders) {
  std::vector<Item> rows;
  rows.push_back(embedded_row("init", INIT_SOUND));
  for (const FactorySound& sound : FACTORY_SOUNDS) {
    // Sounds are grouped by runs: a new category row starts when the label differs from that of
    // the last row. The size check keeps the init row from being taken for a category.
    if (rows.size() == 1 || rows.back().label != sound.category) {
      Item category;
      category.label = std::string(sound.category);
      rows.push_back(std::move(category));
    }
    rows.back().children.push_back(embedded_row(sound.name, sound.text));
  }
  // Shared by all folders, so that unique_label can tell repeated names apart.
  std::map<std::string, int> counts;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Item folder;
    folder.label = kits::unique_label(kits::folder_label(folders[i]), counts);
    // Has to stay the first child, since menu_rows::folder_row recognises a folder by it; `i` is
    // the folder's position in the stored list.
    folder.children.push_back(
        preset_action_row("[remove folder from list]", {Act::Kind::RemoveFolder, {}, {}, i}));
    for (const folders::Entry& entry : folders::scan_with(folders[i], folders::load_label)) {
      folder.children.push_back(entry_to_item(entry));
    }
    rows.push_back(std::move(folder));
  }
  rows.push_back(preset_action_row("[add custom folder]", {Act::Kind::AddFolder, {}, {}, 0}));
  return rows;
}

bool is_sound_row(const Item& row) {
  return row.act && (row.act->kind == Act::Kind::Embedded || row.act->kind == Act::Kind::File);
}

// Adds a row before its children, the same order in which menu_rows::locate counts.
void collect_steps(const std::vector<Item>& rows, std::vector<Step>& out) {
  for (const Item& row : rows) {
    if (is_sound_row(row)) {
      out.push_back({row.act->kind == Act::Kind::Embedded ? Step::Kind::Embedded : Step::Kind::File,
                     row.act->text, row.act->path});
    }
    collect_steps(row.children, out);
  }
}

// The row at `path` and the one above it (null at the top level); both null past the rows.
std::pair<const Item*, const Item*> row_at(const std::vector<Item>& tree,
                                           std::span<const std::size_t> path) {
  if (path.empty()) return {nullptr, nullptr};
  const std::vector<Item>* level = &tree;
  const Item* parent = nullptr;
  const Item* row = nullptr;
  for (std::size_t i : path) {
    if (i >= level->size()) return {nullptr, nullptr};
    // The row of the level above becomes the parent, so a path of one element ends with a null
    // parent.
    parent = row;
    row = &(*level)[i];
    level = &row->children;
  }
  return {row, parent};
}

}  // namespace

CacheSlot& CACHE() {
  static CacheSlot* slot = new CacheSlot;
  return *slot;
}

std::vector<Item> items(bool force) {
  std::vector<std::filesystem::path> folders = folders::paths();
  CacheSlot& slot = CACHE();
  std::lock_guard lock(slot.lock);
  // Only the list of folders is compared. A file added inside a listed folder goes unnoticed until
  // a forced build, which is what take_up asks for.
  if (!force && slot.cache && slot.cache->folders == folders) return slot.cache->tree;
  std::vector<Item> tree = build_tree(folders);
  slot.cache = Cache{std::move(folders), tree};
  return tree;
}

std::vector<Item> last_items() {
  {
    // The block releases the lock before items is called, which takes the same mutex; std::mutex
    // is not recursive, so still holding it would deadlock.
    CacheSlot& slot = CACHE();
    std::lock_guard lock(slot.lock);
    if (slot.cache) return slot.cache->tree;
  }
  return items(false);
}

Item entry_to_item(const folders::Entry& entry) {
  Item row;
  row.label = entry.label;
  if (entry.kind == folders::Entry::Kind::File) {
    row.act = Act{Act::Kind::File, {}, entry.path, 0};
    return row;
  }
  for (const folders::Entry& child : entry.children) row.children.push_back(entry_to_item(child));
  return row;
}

std::vector<Step> steps() {
  std::vector<Step> out;
  collect_steps(items(false), out);
  return out;
}

std::optional<Pick> pick(std::span<const std::size_t> path) {
  // This copy must outlive the pointers that row_at returns into it.
  const std::vector<Item> tree = last_items();
  auto [row, parent] = row_at(tree, path);
  if (!row || !row->act) return std::nullopt;
  const Act& act = *row->act;
  switch (act.kind) {
    case Act::Kind::Embedded:
      return Pick{Pick::Kind::Embedded, act.text, {}, {}, 0};
    case Act::Kind::File:
      return Pick{Pick::Kind::File, {}, act.path, {}, 0};
    case Act::Kind::AddFolder:
      return Pick{Pick::Kind::AddFolder, {}, {}, {}, 0};
    case Act::Kind::RemoveFolder:
      // The label to show is that of the folder's row, one level up; the remove row itself has the
      // same text in each folder.
      if (!parent) return std::nullopt;
      return Pick{Pick::Kind::RemoveFolder, {}, {}, parent->label, act.index};
  }
  return std::nullopt;
}

std::optional<std::size_t> index_of(std::span<const std::size_t> path) {
  // The init row at {0} gives 0 and the first factory sound at {1, 0} gives 1, while the category
  // row at {1} gives nothing.
  return menu_rows::index_of(last_items(), path, is_sound_row);
}

std::optional<std::size_t> folder_row(std::size_t folder) {
  return menu_rows::folder_row(items(false), folder);
}

void take_up(const std::filesystem::path& file) {
  // The forced build is wanted for its effect on the cache, so the returned copy is dropped.
  if (menu_rows::holds_file(folders::paths(), items(false), file)) (void)items(true);
}

std::optional<Sound> load_step(const Step& step) {
  if (step.kind == Step::Kind::Embedded) return Sound::from_json(step.text);
  // The path came from a scan: whatever is there now is read without waiting on it.
  std::optional<std::vector<uint8_t>> bytes = varne::read_regular_file(step.path, kPresetFileLimit);
  if (!bytes) return std::nullopt;
  std::optional<Sound> sound = Sound::from_json(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!sound) return std::nullopt;
  // Samples are looked for from the sound file's own folder, which the parsed text alone does not
  // tell.
  sound->adopt_samples(step.path.parent_path());
  return sound;
}

std::optional<std::size_t> find_step(const Sound& sound, int slot) {
  // Both sides are reduced for the same slot, as the default macro names depend on it.
  const Sound wanted = comparable(sound, slot);
  const std::vector<Step> all = steps();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::optional<Sound> loaded = load_step(all[i]);
    // A step that does not load is passed over but still counted, so `i` stays a position in
    // steps().
    if (loaded && comparable(*loaded, slot) == wanted) return i;
  }
  return std::nullopt;
}

}  // namespace dobrix::presets
