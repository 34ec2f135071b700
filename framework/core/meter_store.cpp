#include "framework/core/meter_store.h"

namespace varne {

namespace {

// Unsigned wrap-around makes ids below the first one huge, so one comparison covers both sides.
std::uint32_t cell_of(std::uint32_t id) { return id - MeterStore::kFirstId; }

}  // namespace

std::shared_ptr<MeterStore> MeterStore::create() {
  return std::make_shared<MeterStore>();  // atomics value-initialise to 0.0
}

float MeterStore::read(std::uint32_t id) const {
  std::uint32_t i = cell_of(id);
  return i < kCells ? cells_[i].load(std::memory_order_relaxed) : 0.0f;
}

void MeterStore::write(std::uint32_t id, float value) {
  std::uint32_t i = cell_of(id);
  if (i < kCells) cells_[i].store(value, std::memory_order_relaxed);
}

}  // namespace varne
