#pragma once

// The process-wide kit catalog: rebuilt on the editor thread when the kit folder list changes or
// a caller forces it, read by the audio thread with one try of the lock.

#include <memory>
#include <mutex>
#include <optional>

#include "instrument/ui/library/kit_catalog.h"

namespace dobrix {

namespace kits {

// A catalog with the store it was built from and its menu rows.
struct Cache {
  Store store;
  std::vector<Item> items;
  std::shared_ptr<const Catalog> catalog;
};

// The current catalog, rebuilt when the store changed (or always when forced).
std::shared_ptr<const Catalog> cache(bool force);
// Builds the catalog once at start-up.
void ensure();
// The cached catalog without ever waiting: nothing when the lock is busy or nothing is cached.
std::optional<std::shared_ptr<const Catalog>> try_catalog();
// Tests: while set, `try_catalog` answers as if the lock were busy.
void set_catalog_busy_for_tests(bool busy);
// The position in the flat list of the kit equal to `patch`, when the catalog is free.
std::optional<std::size_t> locate_patch(const Patch& patch);

}  // namespace kits

namespace cache_slot {

struct Slot {
  std::mutex lock;
  std::optional<kits::Cache> cache;
};

// Created on first use and never destroyed, so that no exit-time destructor can run under a
// thread still reading it.
Slot& CACHE();

}  // namespace cache_slot

}  // namespace dobrix
