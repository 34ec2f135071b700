#pragma once

// The engine's read-out for the editor, the only place where the audio thread and the editor
// exchange live values without locks. Every field is an atomic cell read and written on its own: a
// reader may see some cells of one publish and some of the next. The audio thread writes the
// published cells, the processor load, the learn ring and the key ring's read index; the editor
// writes `shown`, `shown_ms`, the key ring and the learn ring's read index. No cell is written by
// both threads, nothing blocks, nothing allocates.

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>

#include "instrument/core/mpe.h"
#include "instrument/core/patch.h"

namespace dobrix {

// A float kept by its bits in a lock-free 32-bit cell.
class FloatCell {
 public:
  FloatCell() = default;
  explicit FloatCell(float v) : bits_(std::bit_cast<uint32_t>(v)) {}
  float load() const { return std::bit_cast<float>(bits_.load(std::memory_order_relaxed)); }
  void store(float v) { bits_.store(std::bit_cast<uint32_t>(v), std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> bits_{0};
};

using U32Cell = std::atomic<uint32_t>;

// One press or release of the on-screen keyboard.
struct KeyEvent {
  bool press = false;
  uint8_t note = 0;      // 0..127
  uint8_t velocity = 0;  // 0..127
  uint8_t channel = 0;   // 0..15

  bool operator==(const KeyEvent&) const = default;
};

struct Viz {
  static constexpr uint64_t kRing = 32;
  static constexpr uint32_t kFreshMs = 250;
  static constexpr uint32_t kNone = 255;          // `shown` and `last_poly_note` without a value
  static constexpr std::size_t kVoiceSlots = 11;  // per sound

  template <typename Cell, std::size_t A, std::size_t B>
  using Grid = std::array<std::array<Cell, B>, A>;

  // The cells, named as the engine's fields they publish.
  struct Cells {
    std::array<FloatCell, kNotes> poly;
    std::array<U32Cell, kNotes> poly_stamp{};  // 0 = never
    std::array<FloatCell, kNotes> mpe_pressure;
    std::array<U32Cell, kRing> keys{};
    std::atomic<uint64_t> key_write{0}, key_read{0};
    std::array<std::atomic<uint8_t>, kRing> ccs{};
    std::atomic<uint64_t> cc_write{0}, cc_read{0};
    Grid<FloatCell, kSounds, kLfos> lfo, lfo_level, lfo_origin, lfo_hold, lfo_hz;
    Grid<FloatCell, kSounds, kEnvs> env;
    Grid<FloatCell, kSounds, 2> sound_peak;
    std::array<FloatCell, 2> master_peak;
    Grid<FloatCell, kSounds, kVoiceSlots> voice_amp;
    Grid<U32Cell, kSounds, kVoiceSlots> voice_age{};
    std::array<U32Cell, kSounds> midi_ms{};  // 0 = never
    FloatCell channel_pressure;
    U32Cell last_poly_note{kNone};
    FloatCell bpm{120.0f};
    FloatCell cpu;
    U32Cell voices{0};
    std::atomic<uint8_t> midi{0};
    U32Cell lfo_ms{0};
    U32Cell shown{kNone};
    U32Cell shown_ms{0};  // 0 = never
  };
  Cells cells;

  // Milliseconds since the first call in this process, on 32 bits (wrapping after about 49.7
  // days); never 0, so that 0 can mean "never". Lock-free: safe on the audio thread.
  static uint32_t now_ms();

  // Editor side.
  // Queues a key press or release; false when 32 are pending (the new one is dropped).
  bool push_key(uint8_t note, bool press, uint8_t velocity, uint8_t channel);
  // Stamps the sound the editor shows: the sound when `flag` is set and it is below 6, else none.
  void set_shown(bool flag, uint32_t sound);
  // The oldest learned controller number, or none.
  std::optional<uint8_t> pop_cc();
  // Forgets every pending learned number.
  void discard_ccs();

  // Audio side.
  std::optional<KeyEvent> pop_key();
  // Queues a received controller number 1..127 for MIDI learn; false when ignored or dropped.
  bool note_cc(uint8_t n);
  // Smooths the processor load (the block's time over its duration) by 0.2.
  void set_cpu(float x);
  // The sound the editor stamped within 250 ms, if it shows one.
  std::optional<uint8_t> shown_fresh() const { return shown_fresh(now_ms()); }
  std::optional<uint8_t> shown_fresh(uint32_t now) const;
  // The editor stamped within 250 ms.
  bool editor_fresh() const { return editor_fresh(now_ms()); }
  bool editor_fresh(uint32_t now) const;

  // Readers; an index out of range reads 0.
  float lfo(std::size_t s, std::size_t l) const { return read(cells.lfo, s, l); }
  float lfo_level(std::size_t s, std::size_t l) const { return read(cells.lfo_level, s, l); }
  float lfo_origin(std::size_t s, std::size_t l) const { return read(cells.lfo_origin, s, l); }
  float lfo_hold(std::size_t s, std::size_t l) const { return read(cells.lfo_hold, s, l); }
  float lfo_hz(std::size_t s, std::size_t l) const { return read(cells.lfo_hz, s, l); }
  float env(std::size_t s, std::size_t e) const { return read(cells.env, s, e); }
  float voice_amp(std::size_t s, std::size_t k) const { return read(cells.voice_amp, s, k); }
  uint32_t voice_age(std::size_t s, std::size_t k) const;
  std::pair<float, float> sound_peak(std::size_t s) const;
  uint32_t midi_ms(std::size_t s) const;
  // Key pressure of a note and the stamp of its last change (0 = never).
  std::pair<float, uint32_t> poly_note(std::size_t n) const;
  float mpe_note(std::size_t n) const;
  std::pair<float, float> master_peak() const;
  float channel_pressure() const { return cells.channel_pressure.load(); }
  uint32_t last_poly_note() const { return cells.last_poly_note.load(std::memory_order_relaxed); }
  float bpm() const { return cells.bpm.load(); }
  float cpu() const { return cells.cpu.load(); }
  uint32_t voices() const { return cells.voices.load(std::memory_order_relaxed); }
  bool midi() const { return cells.midi.load(std::memory_order_relaxed) != 0; }
  uint32_t lfo_ms() const { return cells.lfo_ms.load(std::memory_order_relaxed); }

 private:
  template <std::size_t A, std::size_t B>
  static float read(const Grid<FloatCell, A, B>& g, std::size_t i, std::size_t j) {
    return i < A && j < B ? g[i][j].load() : 0.0f;
  }
};

}  // namespace dobrix
