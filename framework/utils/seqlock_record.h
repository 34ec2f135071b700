#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace varne {

// A record of plain data handed between threads without a lock: a sequence lock over its 64-bit
// words. Writers take turns (a writer that meets another one spins until it is done); readers
// never wait and never see a record mixed from two writes. The words are atomics because a plain
// copy that races a write is undefined, even when the sequence check would throw the torn copy
// away.
template <class T>
class SeqlockRecord {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(sizeof(T) % sizeof(std::uint64_t) == 0);
  static constexpr std::size_t kWords = sizeof(T) / sizeof(std::uint64_t);

 public:
  SeqlockRecord() = default;
  SeqlockRecord(const SeqlockRecord&) = delete;
  SeqlockRecord& operator=(const SeqlockRecord&) = delete;

  void write(const T& value) {
    std::array<std::uint64_t, kWords> plain;
    std::memcpy(plain.data(), &value, sizeof value);
    std::uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    // The turn is taken with acquire: this writer's words then follow the previous writer's
    // release of the sequence, so a reader never sees words of two writers in one record.
    while (sequence % 2 != 0 ||
           !sequence_.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
      pause_hint();
      sequence = sequence_.load(std::memory_order_relaxed);
    }
    fence(std::memory_order_release);
    for (std::size_t i = 0; i < kWords; ++i) words_[i].store(plain[i], kWordStore);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // The last record written; none before the first write, or when `attempts` tries all met a
  // write.
  std::optional<T> read(int attempts) const {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      const std::uint64_t before = sequence_.load(std::memory_order_acquire);
      if (before == 0) return std::nullopt;
      if (before % 2 != 0) {
        pause_hint();
        continue;
      }
      std::array<std::uint64_t, kWords> plain;
      for (std::size_t i = 0; i < kWords; ++i) plain[i] = words_[i].load(kWordLoad);
      fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) != before) continue;
      T value;
      std::memcpy(static_cast<void*>(&value), plain.data(), sizeof value);
      return value;
    }
    return std::nullopt;
  }

 private:
  // ThreadSanitizer does not model fences: in its builds the words themselves carry the ordering
  // (release stores, acquire loads), which is stronger and keeps the same protocol.
#if defined(__SANITIZE_THREAD__)
  static constexpr auto kWordStore = std::memory_order_release;
  static constexpr auto kWordLoad = std::memory_order_acquire;
  static void fence(std::memory_order) {}
#else
  static constexpr auto kWordStore = std::memory_order_relaxed;
  static constexpr auto kWordLoad = std::memory_order_relaxed;
  static void fence(std::memory_order order) { std::atomic_thread_fence(order); }
#endif

  static void pause_hint() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }

  std::atomic<std::uint64_t> sequence_{0};  // odd while a write is under way; 0: never written
  std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

}  // namespace varne
