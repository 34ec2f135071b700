#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace varne::au_shim {

struct AuShimInstance;

// The live instances by their framework context, with a token per registration: the editor and
// the notifier thread hold a (context, token) pair and ask whether it is still alive, so that a
// context freed and made again at the same address is never mistaken for the old one. Tokens
// start at 1 and are never reused; a slot is free while its key is null. Open and Close write;
// any thread reads without a lock.
class InstanceRegistry {
 public:
  static constexpr std::size_t kSlots = 1024;

  // Takes the first free slot; false when all are taken (the instance then stays unregistered).
  bool add(void* context, AuShimInstance* instance);
  // Frees the context's slot, if it has one.
  void remove(void* context);

  // The context's token; 0 for null or an unregistered context.
  std::uint64_t token(const void* context) const;
  // Whether the context is registered with exactly this token (never for token 0).
  bool alive(const void* context, std::uint64_t token) const;
  // The instance registered for the context, or null.
  AuShimInstance* instance(const void* context) const;

 private:
  std::array<std::atomic<void*>, kSlots> keys_{};
  std::array<std::atomic<AuShimInstance*>, kSlots> vals_{};
  std::array<std::atomic<std::uint64_t>, kSlots> gens_{};
  std::atomic<std::uint64_t> next_gen_{1};
};

}  // namespace varne::au_shim
