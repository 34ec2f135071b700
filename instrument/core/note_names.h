#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "instrument/core/patch.h"

namespace dobrix {

// Which MIDI note plays what in the current kit: each sound's trigger note under its name, the
// note + 12 as "{name} ricochet" and the note + 24 as "{name} reversed". Every element is atomic,
// so readers never wait; a reader wanting a consistent view reads the generation before and after
// the entries and retries when they differ.
class NoteNameTable {
 public:
  static constexpr int kEntries = 18;
  static constexpr int kTextBytes = 64;
  static constexpr uint8_t kEmptyKey = 255;

  NoteNameTable();
  NoteNameTable(const NoteNameTable&) = delete;
  NoteNameTable& operator=(const NoteNameTable&) = delete;

  // Rebuilds every slot from the kit. Lock-free and allocation-free: the audio thread calls it
  // after a program change.
  void publish(const Patch& kit);

  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  uint8_t count() const { return count_.load(std::memory_order_relaxed); }
  uint8_t key(int i) const { return keys_[std::size_t(i)].load(std::memory_order_relaxed); }
  // Entry i's text as it stands (empty for an empty slot).
  std::string text(int i) const;

 private:
  std::array<std::array<std::atomic<uint8_t>, kTextBytes>, kEntries> texts_;
  std::atomic<uint64_t> generation_{0};
  std::array<std::atomic<uint8_t>, kEntries> keys_;
  std::array<std::atomic<uint8_t>, kEntries> lengths_;
  std::atomic<uint8_t> count_{0};
};

}  // namespace dobrix
