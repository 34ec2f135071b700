/*
 * Maps framework contexts to open instances in a fixed table that is scanned from the start
 * without locks. Adding claims a slot by swapping its null key for the context, then stores the
 * instance and last the token; removal clears the three in the reverse order. A reader that
 * arrives in between finds token 0, which alive refuses.
 */
#include "framework/au/shim/au_instance_registry.h"

namespace varne::au_shim {

bool InstanceRegistry::add(void* context, AuShimInstance* instance) {
  if (!context) return false;
  for (std::size_t i = 0; i < kSlots; ++i) {
    void* expected = nullptr;
    if (!keys_[i].compare_exchange_strong(expected, context, std::memory_order_acq_rel)) continue;
    vals_[i].store(instance, std::memory_order_release);
    gens_[i].store(next_gen_.fetch_add(1, std::memory_order_relaxed), std::memory_order_release);
    return true;
  }
  return false;
}

void InstanceRegistry::remove(void* context) {
  if (!context) return;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (keys_[i].load(std::memory_order_acquire) != context) continue;
    // The key must be cleared last: once it is null another add may claim the slot, and a later
    // clear would wipe that new registration.
    gens_[i].store(0, std::memory_order_release);
    vals_[i].store(nullptr, std::memory_order_release);
    keys_[i].store(nullptr, std::memory_order_release);
    return;
  }
}

std::uint64_t InstanceRegistry::token(const void* context) const {
  if (!context) return 0;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (keys_[i].load(std::memory_order_acquire) == context) {
      return gens_[i].load(std::memory_order_acquire);
    }
  }
  return 0;
}

bool InstanceRegistry::alive(const void* context, std::uint64_t token) const {
  // If the slot changes hands between the key and token reads, the token read belongs to another
  // registration and cannot match.
  return token != 0 && this->token(context) == token;
}

AuShimInstance* InstanceRegistry::instance(const void* context) const {
  if (!context) return nullptr;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (keys_[i].load(std::memory_order_acquire) == context) {
      return vals_[i].load(std::memory_order_acquire);
    }
  }
  return nullptr;
}

}  // namespace varne::au_shim
