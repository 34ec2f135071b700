/*
 * Answers the kit menu's questions from the last catalog build, kept in a slot that its lock
 * guards. Calls reach it in two ways: `items` asks `cache` for a current build first, while
 * `of_last_build` takes what the slot holds and builds only when it is empty. Both copy their
 * answer out under the lock. Row paths are read against `last_items`, while `taken_by` and the
 * label of a folder to remove come from the store file read anew.
 */
#include "instrument/ui/library/kit_menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/menu_rows.h"

namespace dobrix::kits {

namespace {

bool is_kit_row(const Item& row) {
  return row.act && (row.act->kind == Act::Kind::Basics || row.act->kind == Act::Kind::Demo ||
                     row.act->kind == Act::Kind::File);
}

// A path holds one child position per level: {2, 0} is the first child of the third top-level row.
// The result points into `tree`, which must outlive it.
const Item* kit_row_at(const std::vector<Item>& tree, std::span<const std::size_t> path) {
  if (path.empty()) return nullptr;
  const std::vector<Item>* level = &tree;
  const Item* row = nullptr;
  for (std::size_t i : path) {
    if (i >= level->size()) return nullptr;
    row = &(*level)[i];
    level = &row->children;
  }
  return row;
}

// What `take` gives of the last build, reading nothing; the first call builds.
template <class Take>
auto of_last_build(Take take) -> decltype(take(std::declval<const Cache&>())) {
  cache_slot::Slot& slot = cache_slot::CACHE();
  {
    // Held for this look only; the build below runs after the lock is released.
    std::lock_guard lock(slot.lock);
    if (slot.cache) return take(*slot.cache);
  }
  (void)cache(false);
  std::lock_guard lock(slot.lock);
  // When the build left nothing in the slot, the answer is an empty value, such as no rows or a
  // store without folders.
  if (!slot.cache) return {};
  return take(*slot.cache);
}

// The store the last build read.
Store last_store() {
  return of_last_build([](const Cache& c) { return c.store; });
}

}  // namespace

std::vector<Item> items(bool force) {
  (void)cache(force);
  cache_slot::Slot& slot = cache_slot::CACHE();
  std::lock_guard lock(slot.lock);
  if (!slot.cache) return {};
  return slot.cache->items;
}

std::vector<Item> last_items() {
  return of_last_build([](const Cache& c) { return c.items; });
}

std::optional<Pick> pick(std::span<const std::size_t> path) {
  // This copy has to stay alive through the switch, as `row` and `act` point into it.
  const std::vector<Item> tree = last_items();
  const Item* row = kit_row_at(tree, path);
  if (!row || !row->act) return std::nullopt;
  const Act& act = *row->act;
  switch (act.kind) {
    case Act::Kind::Basics:
      return Pick{Pick::Kind::Basics, act.index, {}, {}};
    case Act::Kind::Demo:
      return Pick{Pick::Kind::Demo, act.index, {}, {}};
    case Act::Kind::File:
      return Pick{Pick::Kind::File, 0, act.path, {}};
    case Act::Kind::AddFolder:
      return Pick{Pick::Kind::AddFolder, 0, {}, {}};
    case Act::Kind::AssignBank:
      return Pick{Pick::Kind::AssignBank, act.index, {}, {}};
    case Act::Kind::RemoveFolder: {
      const Store store = load_store();
      std::string label;
      // An index past the folders now listed leaves the label empty.
      if (act.index < store.folders.size()) {
        label = label_for(store.folders, source_key(store.folders[act.index]));
      }
      return Pick{Pick::Kind::RemoveFolder, act.index, {}, std::move(label)};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> index_of(std::span<const std::size_t> path) {
  return menu_rows::index_of(last_items(), path, is_kit_row);
}

std::optional<std::size_t> folder_row(std::size_t folder) {
  return menu_rows::folder_row(items(false), folder);
}

bool take_up(const std::filesystem::path& file) {
  if (!menu_rows::holds_file(load_store().folders, items(false), file)) return false;
  (void)cache(true);
  return true;
}

// Nothing for an index past the list, and also for a folder that got no number because all were
// taken.
std::optional<std::uint8_t> bank_of(std::size_t folder) {
  const Store store = last_store();
  if (folder >= store.folders.size()) return std::nullopt;
  auto it = store.banks.find(source_key(store.folders[folder]));
  if (it == store.banks.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> taken_by(std::size_t folder, std::uint8_t n) {
  const Store store = load_store();
  if (folder >= store.folders.size()) return std::nullopt;
  // The folder's own key is passed over, so choosing the number it already has reports no other
  // holder.
  const std::string own = source_key(store.folders[folder]);
  for (const auto& [key, number] : store.banks) {
    if (number == n && key != own) return label_for(store.folders, key);
  }
  return std::nullopt;
}

std::string label_for(const std::vector<std::filesystem::path>& folders, std::string_view key) {
  if (key == kDemoKey || key == kBasicsKey) return std::string(key);
  // Labels are counted from the first folder on, since a number depends on the folders before it:
  // for /a/Kits and /b/Kits the second gets "Kits 2".
  std::map<std::string, int> counts;
  for (const std::filesystem::path& folder : folders) {
    std::string label = unique_label(folder_label(folder), counts);
    if (source_key(folder) == key) return label;
  }
  return std::string(key);
}

}  // namespace dobrix::kits
