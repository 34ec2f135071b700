#pragma once

// Four drive stages stepped side by side. The saturators of one stage are a serial chain of
// exponentials and logarithms, so four stages cost little more than one when their chains run
// in the four lanes of one call; the steps around them run in the lanes too, the rare ones (new
// coefficients, a new period, the crackle's draws) a stage at a time.

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "instrument/core/drive_stage.h"
#include "instrument/core/patch.h"

namespace dobrix {

// One call of `DriveStage::process`, with its arguments.
struct DriveCall {
  DriveStage* stage;
  float y, xd, n;
  FilterKind kind;
  float cutoff, sample_rate;
  uint32_t* seed;
  bool repeat;
};

// The calls of the lanes in `mask` (bit j for `calls[j]`), each on a stage of its own: `out[j]`
// and the stage's state afterwards are those of `calls[j].stage->process(...)` to the bit. The
// lanes in `again` are then called a second time with `repeat` (the second step of an
// oversampled filter) on `(*y_again)[j]`, the other arguments the same, giving
// `(*out_again)[j]`. The other lanes' calls are neither read nor run and their outputs are left
// as they are.
void drive_lanes(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out,
                 unsigned again = 0, const std::array<float, 4>* y_again = nullptr,
                 std::array<float, 4>* out_again = nullptr);

namespace drive_lanes_detail {

// The state the saturators step, lane by lane.
struct SatState {
  __m128 x1, l1, x2, l2, dc_in1, dc_out1, o, dc_in2, dc_out2;
};

// The state `DriveStage::front` and `back` step, lane by lane.
struct FrontState {
  __m128 w, e1, e2, e3;
  __m128i hold;
  __m128 zc_sign;
  __m128i zc_counter, period;
  __m128 sub_sign, sub_coeff, c, sub;
  __m128 crackle_value, crackle_smooth, slow_value, slow_smooth;
  __m128i crackle_counter, slow_counter;
  __m128 t;
};

// What they read, lane by lane, and per lane what their rare steps take one lane at a time.
struct FrontCoeffs {
  __m128 fall_w, rise_e1, fall_e1, fall_e2, fall_e3, c_rise, c_fall, low_cut_amount;
  __m128 crackle_coeff, slow_coeff, crackle_amount, sub_amount, t_coeff, gain_a, n, sr;
  // The call of each lane in the step, read by the rare steps of the lanes that have one (their
  // seeds and rates).
  std::array<const DriveCall*, 4> calls{};
  alignas(16) std::array<float, 4> crackle_unit;
};

// Four stages in lane layout: the states of the lanes in `held` (those of the stages `st`) and
// the coefficients of every lane's stage.
struct Lanes {
  FrontState f;
  SatState a;
  FrontCoeffs k;
  __m128 gain_b, o_coeff, offset_t, dc_pole, t_cutoff, cached_n, cached_rate;
  std::array<DriveStage*, 4> st{};
  unsigned held = 0;
};

}  // namespace drive_lanes_detail

// The calls of `drive_lanes` through a run of samples, lane j on the same stage throughout: the
// stages' states stay in lane layout from a lane's first call in the run to `finish`, instead of
// being loaded and stored at every call. Outputs and states are those of `drive_lanes` to the
// bit. Between the calls, a stage's struct may be reset (`DriveStage::reset`, as its filter's
// reset does), and nothing else may read or write its state before `finish`; its coefficients
// stay in the struct. Two runs stepped together that call only their lanes 0 and 1 share the
// lanes of one of them (a group of two voices fills half the lanes), until either calls another
// lane or finishes.
class DriveRun {
 public:
  // The arguments of one `step`.
  struct Step {
    const std::array<DriveCall, 4>* calls;
    unsigned mask;
    std::array<float, 4>* out;
    unsigned again;
    const std::array<float, 4>* y_again;
    std::array<float, 4>* out_again;
  };
  static constexpr std::size_t kMostTogether = 4;
  DriveRun() = default;
  DriveRun(const DriveRun&) = delete;
  DriveRun& operator=(const DriveRun&) = delete;
  ~DriveRun() { finish(); }

  void step(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out,
            unsigned again = 0, const std::array<float, 4>* y_again = nullptr,
            std::array<float, 4>* out_again = nullptr);
  // `runs[i]->step(steps[i]...)` for each i below `count` (at most kMostTogether), the runs on
  // stages of their own: the same outputs and states, the steps' chains of exponentials and
  // logarithms taken turn about so that they overlap.
  static void step_together(DriveRun* const* runs, const Step* steps, std::size_t count);
  // The states back into the stages (those of a run sharing the lanes too); the run may go on
  // afterwards.
  void finish();

 private:
  drive_lanes_detail::Lanes lanes_;
  // Sharing: the run whose lanes 2 and 3 hold this run's lanes 0 and 1, or the run held so.
  DriveRun* host_ = nullptr;
  DriveRun* guest_ = nullptr;
};

}  // namespace dobrix
