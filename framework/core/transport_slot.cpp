/*
 * Passes a transport record between threads with a sequence counter around an array of atomic
 * words. The writer makes the counter odd, stores the words, then makes it even again; a reader
 * copies the words and keeps them only if the counter was even and did not change meanwhile. The
 * writer never waits, and a reader gives up after a fixed number of tries.
 */
#include "framework/core/transport_slot.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace varne {

namespace {

constexpr int kReadAttempts = 8;

// ThreadSanitizer does not model fences: in its builds the words themselves carry the ordering
// (release stores, acquire loads), which is stronger and keeps the same protocol.
#if defined(__SANITIZE_THREAD__)
constexpr auto kWordStore = std::memory_order_release;
constexpr auto kWordLoad = std::memory_order_acquire;
#define VARNE_TRANSPORT_FENCE(order)
#else
constexpr auto kWordStore = std::memory_order_relaxed;
constexpr auto kWordLoad = std::memory_order_relaxed;
#define VARNE_TRANSPORT_FENCE(order) std::atomic_thread_fence(order)
#endif

void pause_hint() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

void TransportSlot::write(const TransportInfo& info) {
  std::array<std::uint64_t, kWords> plain;
  std::memcpy(plain.data(), &info, sizeof info);
  // A relaxed load and plain stores suffice because only one thread writes. The first write takes
  // the counter from 0 through 1 to 2, so 0 means nothing was written yet.
  const std::uint64_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  VARNE_TRANSPORT_FENCE(std::memory_order_release);
  for (std::size_t i = 0; i < kWords; ++i) words_[i].store(plain[i], kWordStore);
  sequence_.store(sequence + 2, std::memory_order_release);
}

std::optional<TransportInfo> TransportSlot::read() const {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if (before == 0) return std::nullopt;
    if (before % 2 != 0) {
      pause_hint();
      continue;
    }
    std::array<std::uint64_t, kWords> plain;
    for (std::size_t i = 0; i < kWords; ++i) plain[i] = words_[i].load(kWordLoad);
    // Keeps the word loads ahead of the second counter load; otherwise a torn copy could pass the
    // check.
    VARNE_TRANSPORT_FENCE(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) != before) continue;
    TransportInfo info;
    std::memcpy(static_cast<void*>(&info), plain.data(), sizeof info);
    return info;
  }
  return std::nullopt;
}

}  // namespace varne

#undef VARNE_TRANSPORT_FENCE
