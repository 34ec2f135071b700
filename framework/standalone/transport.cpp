/*
 * Keeps the clock in atomic integer cells and turns them into a `TransportInfo` on request.
 * `tick_audio` and `snapshot` both load the cells and pass them through `record`; only the tick
 * then moves the position. Accesses after construction are relaxed and separate, so a record may
 * mix values from before and after a concurrent change.
 */
#include "framework/standalone/transport.h"

#include <cmath>
#include <limits>

namespace dobrix::varne_standalone {

namespace {

// Truncation toward zero into a cell: negative and not-a-number values become 0, values past
// the cell's range its largest value.
std::uint64_t to_cell(double v) {
  if (!(v > 0.0)) return 0;
  // 2^64 is exact as a double, while the largest cell value is not. Casting anything from here up
  // would be undefined behaviour.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::int64_t to_sample(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  // Strictly less, because -2^63 itself fits the type.
  if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

varne::TransportInfo record(double bpm, double beats, double sample_rate, bool playing) {
  varne::TransportInfo info;
  info.tempo = bpm;
  info.position_beats = beats;
  // Guards the division: at tempo 0 the seconds and samples keep their defaults. At 120 bpm, beat
  // 4 is 2 seconds, or sample 96000 at 48 kHz.
  if (bpm > 0.0) {
    info.position_seconds = beats * 60.0 / bpm;
    info.position_samples = to_sample(info.position_seconds * sample_rate);
  }
  info.time_sig_numerator = 4;
  info.time_sig_denominator = 4;
  info.playing = playing;
  return info;
}

}  // namespace

Transport::Transport(double bpm, double sample_rate) : inner_(std::make_shared<Inner>()) {
  inner_->tempo.store(to_cell(bpm * 1000.0));
  inner_->sample_rate.store(to_cell(sample_rate));
}

varne::TransportInfo Transport::tick_audio(std::uint64_t frames) {
  const double bpm = double(inner_->tempo.load(std::memory_order_relaxed)) / 1000.0;
  const double beats = double(inner_->position.load(std::memory_order_relaxed)) / 1000000.0;
  const double sr = double(inner_->sample_rate.load(std::memory_order_relaxed));
  const bool playing = inner_->playing.load(std::memory_order_relaxed);
  const varne::TransportInfo info = record(bpm, beats, sr, playing);
  if (playing && sr != 0.0) {
    // Whole millionths of a beat per buffer.
    const double next = (beats + double(frames) / sr * bpm / 60.0) * 1000000.0;
    // At 120 bpm and 48 kHz, 512 frames from beat 0 give 21333.33, stored as 21333; the fraction
    // is dropped on each tick. This is a plain store after a load, so only one thread may tick.
    inner_->position.store(to_cell(next), std::memory_order_relaxed);
  }
  return info;
}

varne::TransportInfo Transport::snapshot() const {
  return record(double(inner_->tempo.load(std::memory_order_relaxed)) / 1000.0,
                double(inner_->position.load(std::memory_order_relaxed)) / 1000000.0,
                double(inner_->sample_rate.load(std::memory_order_relaxed)),
                inner_->playing.load(std::memory_order_relaxed));
}

void Transport::set_sample_rate(double sample_rate) {
  inner_->sample_rate.store(to_cell(sample_rate), std::memory_order_relaxed);
}

bool Transport::is_playing() const { return inner_->playing.load(std::memory_order_relaxed); }

bool Transport::toggle_playing() {
  bool was = inner_->playing.load(std::memory_order_relaxed);
  // A failed exchange reloads `was`, so the retry flips the newest value and two simultaneous
  // toggles both count.
  while (!inner_->playing.compare_exchange_weak(was, !was, std::memory_order_relaxed)) {
  }
  return !was;
}

}  // namespace dobrix::varne_standalone
