/*
 * Passes key events and controller numbers between the editor and the audio thread through two
 * rings, and tells from time stamps whether the editor is still showing a sound. The ring indices
 * only grow and are reduced modulo `kRing` when a place is addressed; a full ring refuses the new
 * entry. `set_shown` has to be called again within `kFreshMs` for the shown sound to stay valid,
 * since nothing else clears it when the editor goes away.
 */
#include "instrument/core/viz.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>

namespace dobrix {

namespace {

// Zero could not mark an unset start, since a steady clock's epoch is unspecified and it may read
// 0.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();

// Constant-initialised, so the audio thread never meets a static-initialisation guard.
std::atomic<int64_t> g_start_ns{kUnset};

}  // namespace

uint32_t Viz::now_ms() {
  using namespace std::chrono;
  const int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  int64_t start = g_start_ns.load(std::memory_order_acquire);
  // The first caller sets the start; a loser of the race reads the winner's value.
  if (start == kUnset && g_start_ns.compare_exchange_strong(start, now, std::memory_order_acq_rel))
    start = now;
  const auto elapsed = static_cast<uint64_t>(now - start);
  const uint64_t secs = elapsed / 1'000'000'000u;
  const uint64_t nanos = elapsed % 1'000'000'000u;
  const auto ms = static_cast<uint32_t>(secs * 1000u + nanos / 1'000'000u);
  // The first caller has zero elapsed time and gets 1, as does a reading that wraps to 0.
  return ms == 0 ? 1u : ms;
}

namespace {

// One producer and one consumer per ring. The producer stores the entry and then publishes its
// write index (release); the consumer reads the write index (acquire) before the entry and then
// publishes its read index (release), which the producer reads (acquire) before reusing a place.
template <typename Entry, typename Value>
bool ring_push(std::array<Entry, Viz::kRing>& ring, std::atomic<uint64_t>& write,
               const std::atomic<uint64_t>& read, Value v) {
  const uint64_t w = write.load(std::memory_order_relaxed);
  // The unsigned difference is the number pending: with w = 40 and a read index of 8, 32 are
  // waiting and the push fails.
  if (w - read.load(std::memory_order_acquire) > Viz::kRing - 1) return false;
  ring[w % Viz::kRing].store(v, std::memory_order_relaxed);
  write.store(w + 1, std::memory_order_release);
  return true;
}

template <typename Entry>
auto ring_pop(const std::array<Entry, Viz::kRing>& ring, const std::atomic<uint64_t>& write,
              std::atomic<uint64_t>& read) -> std::optional<decltype(ring[0].load())> {
  const uint64_t r = read.load(std::memory_order_relaxed);
  if (r == write.load(std::memory_order_acquire)) return std::nullopt;
  const auto v = ring[r % Viz::kRing].load(std::memory_order_relaxed);
  read.store(r + 1, std::memory_order_release);
  return v;
}

// With `then` = 0xFFFFFFF0 and `now` = 0x10 the result is 32, right across the wrap.
uint32_t since(uint32_t now, uint32_t then) { return now - then; }  // wrapping

}  // namespace

// Bits 0-6 hold the note, bit 7 the press, bits 8-14 the velocity and bits 16-19 the channel;
// `pop_key` must unpack the same layout. Note 60 pressed at 100 on channel 2 packs to 0x264BC. The
// masks keep an oversized value out of its neighbours' bits.
bool Viz::push_key(uint8_t note, bool press, uint8_t velocity, uint8_t channel) {
  const uint32_t entry = uint32_t(note & 0x7Fu) | (press ? 0x80u : 0u) |
                         uint32_t(velocity & 0x7Fu) << 8 | uint32_t(channel & 0x0Fu) << 16;
  return ring_push(cells.keys, cells.key_write, cells.key_read, entry);
}

std::optional<KeyEvent> Viz::pop_key() {
  const std::optional<uint32_t> e = ring_pop(cells.keys, cells.key_write, cells.key_read);
  if (!e) return std::nullopt;
  return KeyEvent{(*e & 0x80u) != 0, uint8_t(*e & 0x7Fu), uint8_t((*e >> 8) & 0x7Fu),
                  uint8_t((*e >> 16) & 0x0Fu)};
}

void Viz::set_shown(bool flag, uint32_t sound) {
  // The time is stamped even when no sound is shown, so `editor_fresh` can hold while
  // `shown_fresh` gives none.
  cells.shown.store(flag && sound < uint32_t(kSounds) ? sound : kNone, std::memory_order_relaxed);
  cells.shown_ms.store(now_ms(), std::memory_order_relaxed);
}

bool Viz::note_cc(uint8_t n) {
  if (n < 1 || n > 127) return false;
  return ring_push(cells.ccs, cells.cc_write, cells.cc_read, n);
}

std::optional<uint8_t> Viz::pop_cc() { return ring_pop(cells.ccs, cells.cc_write, cells.cc_read); }

void Viz::discard_ccs() {
  // Moves the consumer's own index, so it belongs on the thread that calls `pop_cc`. A number
  // pushed after the load stays pending.
  cells.cc_read.store(cells.cc_write.load(std::memory_order_acquire), std::memory_order_release);
}

void Viz::set_cpu(float x) {
  // A load followed by a separate store needs a single writer. From 0.5, an x of 1 gives 0.6.
  const float c = cells.cpu.load();
  cells.cpu.store(c + 0.2f * (x - c));
}

std::optional<uint8_t> Viz::shown_fresh(uint32_t now) const {
  if (!editor_fresh(now)) return std::nullopt;
  const uint32_t s = cells.shown.load(std::memory_order_relaxed);
  if (s >= uint32_t(kSounds)) return std::nullopt;
  return uint8_t(s);
}

bool Viz::editor_fresh(uint32_t now) const {
  const uint32_t t = cells.shown_ms.load(std::memory_order_relaxed);
  // Without the zero test, an editor that never stamped would look fresh during the first 250 ms:
  // 100 - 0 is within the limit.
  return t != 0 && since(now, t) <= kFreshMs;
}

uint32_t Viz::voice_age(std::size_t s, std::size_t k) const {
  return s < kSounds && k < kVoiceSlots ? cells.voice_age[s][k].load(std::memory_order_relaxed)
                                        : 0u;
}

std::pair<float, float> Viz::sound_peak(std::size_t s) const {
  if (s >= kSounds) return {0.0f, 0.0f};
  return {cells.sound_peak[s][0].load(), cells.sound_peak[s][1].load()};
}

uint32_t Viz::midi_ms(std::size_t s) const {
  return s < kSounds ? cells.midi_ms[s].load(std::memory_order_relaxed) : 0u;
}

std::pair<float, uint32_t> Viz::poly_note(std::size_t n) const {
  if (n >= kNotes) return {0.0f, 0u};
  // The two loads are separate, so a publish between them can pair an old pressure with a new
  // stamp.
  return {cells.poly[n].load(), cells.poly_stamp[n].load(std::memory_order_relaxed)};
}

float Viz::mpe_note(std::size_t n) const {
  return n < kNotes ? cells.mpe_pressure[n].load() : 0.0f;
}

std::pair<float, float> Viz::master_peak() const {
  return {cells.master_peak[0].load(), cells.master_peak[1].load()};
}

}  // namespace dobrix
