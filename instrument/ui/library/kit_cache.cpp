#include "instrument/ui/library/kit_cache.h"

#include <atomic>
#include <utility>

#include "instrument/ui/library/kit_shelf.h"

namespace dobrix {

namespace cache_slot {

Slot& CACHE() {
  static Slot* slot = new Slot;
  return *slot;
}

}  // namespace cache_slot

namespace kits {

namespace {
std::atomic<bool> catalog_busy_for_tests{false};

// What the last build read. A build takes it and puts back its own; one that finds it taken by
// a build still running reads everything, and the later to finish leaves its shelf.
struct ShelfSlot {
  std::mutex lock;
  std::optional<Shelf> shelf;
};

ShelfSlot& shelf_slot() {
  static ShelfSlot* slot = new ShelfSlot;
  return *slot;
}

Built build_reusing(const Store& store) {
  ShelfSlot& slot = shelf_slot();
  std::optional<Shelf> shelf;
  {
    std::lock_guard lock(slot.lock);
    shelf = std::exchange(slot.shelf, std::nullopt);
  }
  if (!shelf) shelf.emplace();
  Built built = build_catalog(store, *shelf);
  // A shelf left meanwhile by a concurrent build is freed on return, after the lock.
  std::lock_guard lock(slot.lock);
  std::swap(slot.shelf, shelf);
  return built;
}

}  // namespace

void set_catalog_busy_for_tests(bool busy) { catalog_busy_for_tests.store(busy); }

std::shared_ptr<const Catalog> cache(bool force) {
  Store store = load_store();
  cache_slot::Slot& slot = cache_slot::CACHE();
  if (!force) {
    std::lock_guard lock(slot.lock);
    if (slot.cache && slot.cache->store == store) return slot.cache->catalog;
  }
  // Scanning and reading kits happen without the lock, so the audio thread keeps its catalog.
  Built built = build_reusing(store);
  std::shared_ptr<const Catalog> catalog = built.catalog;
  Cache fresh{std::move(store), std::move(built.items), std::move(built.catalog)};
  std::optional<Cache> old;
  {
    std::lock_guard lock(slot.lock);
    old = std::exchange(slot.cache, std::move(fresh));
  }
  // The old cache is freed here, outside the lock.
  return catalog;
}

void ensure() { (void)cache(false); }

std::optional<std::shared_ptr<const Catalog>> try_catalog() {
  if (catalog_busy_for_tests.load(std::memory_order_relaxed)) return std::nullopt;
  cache_slot::Slot& slot = cache_slot::CACHE();
  std::unique_lock lock(slot.lock, std::try_to_lock);
  if (!lock.owns_lock() || !slot.cache) return std::nullopt;
  return slot.cache->catalog;
}

std::optional<std::size_t> locate_patch(const Patch& patch) {
  std::optional<std::shared_ptr<const Catalog>> catalog = try_catalog();
  if (!catalog) return std::nullopt;
  return (*catalog)->find(patch);
}

}  // namespace kits
}  // namespace dobrix
