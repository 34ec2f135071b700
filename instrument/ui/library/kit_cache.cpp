#include "instrument/ui/library/kit_cache.h"

#include <atomic>
#include <utility>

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
  Built built = build_catalog(store);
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
