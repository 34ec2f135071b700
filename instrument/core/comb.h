#pragma once

// The tuned comb filter: a delay line with a loop low-pass (and, for the positive comb, a DC
// blocker) in its feedback path, tuned so that the loop's own phase delay does not detune it.

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace dobrix {

// Length of the delay line for a sample rate: room for a 20 Hz period plus the interpolation
// margin, 64 to 32768 samples (2408 when the rate is not finite).
std::size_t comb_length(float sample_rate);

struct Comb {
  std::vector<float> buf;  // the delay line
  uint64_t pos = 0;        // write position; the slot before it holds the newest sample
  float rate = 0.0f;       // sample rate the buffer was sized for
  float delay = 0.0f;      // smoothed delay in samples
  float lp = 0.0f;         // loop low-pass state
  float dc_in = 0.0f;      // loop DC-blocker states
  float dc_out = 0.0f;
  bool delay_set = false;  // `delay` holds a value
  bool written = false;    // `process` wrote the buffer since it was last zeroed
  // The loop low-pass pole and the cutoff and rate it was computed for (NaN: none yet).
  float loop_fl = std::numeric_limits<float>::quiet_NaN();
  float loop_sr = std::numeric_limits<float>::quiet_NaN();
  float loop_a = 0.0f;
  // The tuning range of a length and rate, and those it is for (a length of 0: none yet).
  std::size_t range_len = 0;
  uint32_t range_sr = 0;
  float range_min = 0.0f;
  float range_max = 0.0f;
  // The loop's pole and the DC blocker's, their gains and phase delays at the fundamental f0
  // (halved for the negative comb), for the bits of f0 and the rate and the sign they are for.
  struct LoopTune {
    float a = 0.0f;
    float b = 0.0f;
    float m_lp = 1.0f;
    float m_dc = 1.0f;
    float tau_lp = 0.0f;
    float tau_dc = 0.0f;
  };
  // The feedback gain of a resonance up to 80, which alone sets it, and that resonance's bits
  // (those of a NaN, which is above 80, while none is kept).
  uint32_t low_gain_res = 0xFFFFFFFFu;
  float low_gain = 0.0f;
  bool tune_set = false;
  bool tune_negative = false;
  uint32_t tune_f0 = 0;
  uint32_t tune_sr = 0;
  LoopTune tune;

  // Sizes the buffer for `sample_rate` unless it already fits (same length, rate within 1 Hz);
  // allocates only when the capacity is too small.
  void prepare(float sample_rate) {
    // Sized for this very rate: the length is that of the rate already.
    if (sample_rate == rate && !buf.empty()) return;
    resize(sample_rate);
  }
  // Zeroes the samples and clears the position and loop states; keeps the buffer and its rate.
  // A buffer nothing wrote since it was last zeroed is left as it is: every voice start clears
  // the combs of all four filters, most of which never run as combs.
  void clear();

  // One sample; `negative` selects the comb with inverted feedback (an octave lower).
  float process(bool negative, float x, float freq, float res, float sample_rate);

  // Whether the buffer and the tuning range are those of `sample_rate` already, so that
  // `process` would change neither: such combs may step in `process_lanes`.
  bool ready_for(float sample_rate) const {
    return sample_rate == rate && !buf.empty() && range_len == buf.size() &&
           range_sr == std::bit_cast<uint32_t>(sample_rate);
  }
  // `process(negative, x, freq[j], res[j], sample_rate)` of the combs c[j] for the lanes j of
  // `lanes` (distinct, each `ready_for` the rate), four lanes at a time, each lane the scalar
  // operations in their order; x lane j is comb j's input. Loop responses that moved are worked
  // out in lanes where two combs or more need one. Gives the outputs in those lanes (the other
  // lanes' values mean nothing). With `held`, taken by `hold` of these combs for lanes that hold
  // those of `lanes` (each comb since kept ready for the rate), what it holds is read from there.
  // With `ahead`, the values a step reads for a delay, worked out ahead (see `Ahead`): used where
  // every lane's delay has the bits of the row's key, worked out in place otherwise.
  struct Held;
  struct Ahead;
  static __m128 process_lanes(Comb* const* c, unsigned lanes, bool negative, __m128 x,
                              const float* freq, const float* res, float sample_rate,
                              const Held* held = nullptr, const Ahead* ahead = nullptr);
  // What a step reads of the loop response and the read position for a delay, lane by comb: all
  // of it hangs on the delay's bits, the rate and the sign alone (a comb ready for the rate has
  // the line length of the rate), so that the rows of a run's samples can be worked out ahead of
  // its steps, the delays gliding as the steps glide them, and the chains of sines, arc tangents
  // and divisions of the samples overlap instead of each sitting before its step's read.
  struct Ahead {
    __m128i key;    // the delays' bits
    __m128 f0;      // the fundamental
    __m128i ago;    // whole samples ago of the read position
    __m128 w[4];    // the Lagrange weights of the four samples around it, oldest first
    __m128 a, b;    // the loop's pole and the DC blocker's
    __m128 m;       // the loop gain the feedback is divided by
  };
  // The rows of n samples of the combs c[j] of the lanes j of `lanes` (lanes outside it take the
  // first comb of `lanes`) with the tunings freq[i] of sample i, from the delays the combs hold.
  static void ahead_rows(Comb* const* c, unsigned lanes, bool negative, const __m128* freq,
                         std::size_t n, float sample_rate, Ahead* rows);
  // What `process_lanes` reads of four combs that a run keeps (each ready for the rate: nothing
  // in the run changes their buffers or tuning ranges), lane by comb: `hold` takes it once for the
  // run instead of every step. Lanes outside `lanes` hold the first comb of `lanes`.
  struct Held {
    std::array<Comb*, 4> c{};
    unsigned lanes = 0;
    __m128 range_min, range_max, top;  // top: the line's length less 4
    std::array<float*, 4> line{};      // each line's samples and its length
    std::array<std::size_t, 4> len{};
  };
  static void hold(Comb* const* c, unsigned lanes, Held& h);

 private:
  // The delay the next step glides to toward `freq`, within the tuning range (which must be that
  // of the buffer and rate), and the fundamental it tunes the loop to (an octave lower for the
  // negative comb).
  float next_delay(float freq, float sample_rate) const;
  static float fundamental(float delay, float sample_rate, bool negative);
  // Whether `tune` is the response for these bits of f0 and the rate, and this sign.
  bool tune_holds(float f0, uint32_t sr_bits, bool negative) const {
    return tune_set && std::bit_cast<uint32_t>(f0) == tune_f0 && sr_bits == tune_sr &&
           negative == tune_negative;
  }
  // `prepare` past its quick check.
  void resize(float sample_rate);
  // The loop's response at the fundamental `f0` (already halved for the negative comb).
  LoopTune loop_tune(bool negative, float f0, float sample_rate);
};

}  // namespace dobrix
