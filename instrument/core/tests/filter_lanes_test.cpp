#include "instrument/core/filter_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/filter_steps.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kInf;
using testing::kNan;

uint32_t lane_bits(float x) { return std::bit_cast<uint32_t>(x); }

// Awkward tangent arguments: both zeros, subnormals, the ends of the float range, NaN, the
// neighbourhood of pi/2, and the arguments a cutoff gives (pi fc / sr up to 0.45 pi).
const std::vector<float> kTanInputs = {
    0.0f, -0.0f, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-39f, FLT_MIN, kNan, -kNan, kInf, -kInf, FLT_MAX,
    -FLT_MAX, 1.5707963f, 1.5707964f, -1.5707964f, 1e7f, 3.0e-4f, 0.0013f, 0.3f, 0.785398f,
    1.2f, 1.4137167f, -0.5f, 100.0f};

// Each moved lane takes the scalar tangent's bits, the others keep theirs; every mask, with the
// inputs turned through the lanes so that each lane meets each input beside others.
void expect_tan_lanes_scalar() {
  const std::size_t n = kTanInputs.size();
  for (std::size_t start = 0; start < n; ++start) {
    for (int moved = 0; moved < 16; ++moved) {
      alignas(16) float v[4];
      float in[4];
      for (std::size_t j = 0; j < 4; ++j) in[j] = v[j] = kTanInputs[(start + 5 * j) % n];
      SvfLanes::tan_lanes(moved, v);
      for (std::size_t j = 0; j < 4; ++j) {
        const float want = (moved & (1 << j)) ? emath::tan(in[j]) : in[j];
        EXPECT_EQ(lane_bits(v[j]), lane_bits(want)) << "lane " << j << " mask " << moved << " of " << in[j];
      }
    }
  }
}

TEST(FilterLanes, TangentLanesGiveTheScalarBits) {
  expect_tan_lanes_scalar();
  varne::DenormalGuard flush;
  expect_tan_lanes_scalar();
}

// Ladder settings and states that take every branch: both zeros, subnormals, NaN, infinities,
// huge values (a non-finite step resets), cutoffs and resonances past their clamps, drives on
// either side of the character stage's threshold.
const std::vector<float> kLadderInputs = {0.0f,  -0.0f, 1e-40f, 0.3f, -1.7f,  1e30f,
                                          kNan,  kInf,  -kInf,  2.5f, -0.02f, 7.0f};
const std::vector<float> kLadderCutoffs = {1000.0f, 0.0f,    -50.0f, 14.0f,   20.0f,   150.0f,
                                           9000.0f, 2e4f,    3e4f,   kNan,    1e-40f,  440.0f,
                                           1234.5f, 87.31f,  5555.5f, 333.3f, 2718.2f, 61.7f};
const std::vector<float> kLadderRes = {0.0f, 127.0f, 300.0f, -4.0f, kNan, 64.0f, 90.0f, -0.0f};
const std::vector<float> kLadderDrives = {30.0f, 0.0f, 20.0f, 127.0f, kNan, 200.0f, 25.4f, 90.0f};
const std::vector<float> kLadderStates = {0.0f,  -0.0f, 0.25f,  -3.0f,  1e-40f, 40.0f,
                                          1e20f, 0.7f,  -0.31f, 1.37f,  0.013f, -0.77f};

// Each ladder of the lanes ends as the same ladder's scalar `begin_cached` leaves it: outputs,
// driven input, character amount, states and whether the character stage follows. Every lane
// mask of two lanes or more, the inputs turned through the lanes so that lanes take different
// branches side by side, over several steps so that cached values are hit and missed. With
// `ahead`, the lanes take the coefficients `ladder_lanes` works out for their cutoffs and
// resonances (those of the lanes outside the mask are other values).
void expect_ladder_lanes_scalar(float sr, bool ahead) {
  constexpr auto kLpac = FilterKind::Lpac;
  std::size_t turn = 0;
  const auto pick = [&turn](const std::vector<float>& v, std::size_t j, std::size_t stride) {
    return v[(turn + stride * j) % v.size()];
  };
  for (unsigned lanes = 3; lanes < 16; ++lanes) {
    if (!(lanes & (lanes - 1))) continue;
    for (std::size_t round = 0; round < 36; ++round, ++turn) {
      std::array<FilterState, 4> lane_fs, scalar_fs;
      for (std::size_t j = 0; j < 4; ++j) {
        FilterState& f = lane_fs[j];
        // The first step keeps the cutoff; some lanes' cached tangent is of another rate.
        const float warm_sr = (round + j) % 3 == 0 ? 0.5f * sr : sr;
        f.process_cached(kLpac, 0.1f, pick(kLadderCutoffs, j, 7), 40.0f, 30.0f, warm_sr);
        for (std::size_t s = 0; s < 4; ++s) f.ladder[s] = pick(kLadderStates, j + s, 3);
        scalar_fs[j] = f;
      }
      FilterState* fs[4] = {&lane_fs[0], &lane_fs[1], &lane_fs[2], &lane_fs[3]};
      for (std::size_t step = 0; step < 3; ++step) {
        float x[4], cutoff[4], res[4], drive[4];
        for (std::size_t j = 0; j < 4; ++j) {
          x[j] = pick(kLadderInputs, j + step, 7);
          // The second step keeps the cutoffs and settings of the first: the cache hits.
          const std::size_t at = step == 2 ? j + 1 : j;
          cutoff[j] = pick(kLadderCutoffs, at, 7);
          res[j] = pick(kLadderRes, at, 3);
          drive[j] = pick(kLadderDrives, at, 5);
        }
        FilterState::Pending lane_p[4], scalar_p[4];
        alignas(16) float ahead_cut[4], ahead_res[4];
        for (std::size_t j = 0; j < 4; ++j) {
          const bool in = lanes & (1u << j);
          ahead_cut[j] = in ? cutoff[j] : pick(kLadderCutoffs, j + 3, 5);
          ahead_res[j] = in ? res[j] : pick(kLadderRes, j + 1, 3);
        }
        FilterState::LadderLanes coeffs;
        FilterState::ladder_lanes(_mm_load_ps(ahead_cut), _mm_load_ps(ahead_res), sr, coeffs);
        const unsigned staged = FilterState::begin_ladders(fs, lanes, x, cutoff, res, drive, sr,
                                                           lane_p, ahead ? &coeffs : nullptr);
        for (std::size_t j = 0; j < 4; ++j) {
          if (!(lanes & (1u << j))) continue;
          const bool stage =
              scalar_fs[j].begin_cached(kLpac, x[j], cutoff[j], res[j], drive[j], sr, scalar_p[j]);
          const auto where = ::testing::Message()
                             << "ahead " << ahead << " lanes " << lanes << " round " << round
                             << " step " << step
                             << " lane " << j << " x " << x[j] << " cutoff " << cutoff[j]
                             << " res " << res[j] << " drive " << drive[j];
          ASSERT_EQ(bool(staged & (1u << j)), stage) << where;
          EXPECT_EQ(lane_bits(lane_p[j].y1), lane_bits(scalar_p[j].y1)) << where;
          for (std::size_t s = 0; s < 4; ++s)
            EXPECT_EQ(lane_bits(lane_fs[j].ladder[s]), lane_bits(scalar_fs[j].ladder[s]))
                << where << " state " << s;
          if (!stage) continue;
          EXPECT_EQ(lane_bits(lane_p[j].y2), lane_bits(scalar_p[j].y2)) << where;
          EXPECT_EQ(lane_bits(lane_p[j].xd), lane_bits(scalar_p[j].xd)) << where;
          EXPECT_EQ(lane_bits(lane_p[j].n), lane_bits(scalar_p[j].n)) << where;
          EXPECT_EQ(lane_bits(lane_p[j].rate), lane_bits(scalar_p[j].rate)) << where;
          EXPECT_EQ(lane_bits(lane_p[j].cutoff), lane_bits(scalar_p[j].cutoff)) << where;
          EXPECT_TRUE(lane_p[j].twice && lane_p[j].k == kLpac) << where;
        }
      }
    }
  }
}

TEST(FilterLanes, LadderLanesGiveTheScalarBits) {
  for (const bool ahead : {false, true}) {
    for (const float sr : {48000.0f, 44100.0f, 8000.0f}) expect_ladder_lanes_scalar(sr, ahead);
    varne::DenormalGuard flush;
    for (const float sr : {48000.0f, 96000.0f}) expect_ladder_lanes_scalar(sr, ahead);
  }
}

// Both stages' states of two filters, bit for bit.
void expect_same_svf_states(const FilterState& a, const FilterState& b,
                            const ::testing::Message& where) {
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(lane_bits(a.svf[s].ic1), lane_bits(b.svf[s].ic1)) << where << " stage " << s;
    EXPECT_EQ(lane_bits(a.svf[s].ic2), lane_bits(b.svf[s].ic2)) << where << " stage " << s;
  }
}

// State-variable settings: resonances and drives past their clamps, both zeros, a subnormal,
// NaN, infinities, drives on either side of the character stage's threshold, resonances whose
// damping clamps at 1 (q at 0.5) or repeats another lane's.
const std::vector<float> kSvfRes = {60.0f, 0.0f,  -0.0f, 127.0f, 300.0f, -4.0f, 1e-40f, kNan,
                                    kInf,  61.5f, 3.0f,  12.7f,  90.25f, 60.0f, 0.4f};
const std::vector<float> kSvfDrives = {30.0f, 0.0f,  25.4f,  25.5f,  127.0f, kNan,
                                       -kInf, 31.0f, 1e-40f, 200.0f, 64.0f};

// Filters whose settings are worked out four at a time step, step after step, as the same
// filters working them out alone: each state-variable kind (the 4th-order ones take the stage
// pair's q), every lane mask of two lanes or more, the settings turned through the lanes so that
// some lanes' settings move and others' hold, from fresh caches and from filled ones.
void expect_svf_settings_scalar(float sr) {
  std::size_t turn = 0;
  for (const FilterKind k : {FilterKind::Lp24, FilterKind::Hp24, FilterKind::Bp12}) {
    for (unsigned lanes = 3; lanes < 16; ++lanes) {
      if (!(lanes & (lanes - 1))) continue;
      for (std::size_t round = 0; round < 12; ++round, ++turn) {
        std::array<FilterState, 4> lane_fs, scalar_fs;
        for (std::size_t j = 0; j < 4; ++j) {
          FilterState& f = lane_fs[j];
          // Some caches are filled with settings that later steps meet again.
          if ((round + j) % 3 != 0)
            f.process_cached(k, 0.2f, 1500.0f, kSvfRes[(turn + j) % kSvfRes.size()],
                             kSvfDrives[(turn + 2 * j) % kSvfDrives.size()], sr);
          scalar_fs[j] = f;
        }
        FilterState* fs[4] = {&lane_fs[0], &lane_fs[1], &lane_fs[2], &lane_fs[3]};
        for (std::size_t step = 0; step < 4; ++step) {
          float res[4], drive[4];
          unsigned due = 0;
          for (std::size_t j = 0; j < 4; ++j) {
            // Lanes 0 and 2 keep their settings from the second step on.
            const std::size_t at = (j % 2 == 0 && step > 1) ? 1 : step;
            res[j] = kSvfRes[(turn + 3 * j + at) % kSvfRes.size()];
            drive[j] = kSvfDrives[(turn + 5 * j + at) % kSvfDrives.size()];
            if ((lanes & (1u << j)) && lane_fs[j].svf_settings_due(k, res[j], drive[j]))
              due |= 1u << j;
          }
          FilterState::svf_settings_lanes(fs, due, k, res, drive);
          for (std::size_t j = 0; j < 4; ++j) {
            if (!(lanes & (1u << j))) continue;
            const auto where = ::testing::Message()
                               << "kind " << int(k) << " lanes " << lanes << " round " << round
                               << " step " << step << " lane " << j << " res " << res[j]
                               << " drive " << drive[j];
            EXPECT_FALSE(lane_fs[j].svf_settings_due(k, res[j], drive[j])) << where;
            const float x = 0.3f * float(step + j) - 0.5f;
            FilterState::Pending lane_p, scalar_p;
            const bool stage = lane_fs[j].begin_cached(k, x, 1500.0f, res[j], drive[j], sr, lane_p);
            ASSERT_EQ(stage,
                      scalar_fs[j].begin_cached(k, x, 1500.0f, res[j], drive[j], sr, scalar_p))
                << where;
            EXPECT_EQ(lane_bits(lane_p.y1), lane_bits(scalar_p.y1)) << where;
            expect_same_svf_states(lane_fs[j], scalar_fs[j], where);
            if (!stage) continue;
            EXPECT_EQ(lane_bits(lane_p.xd), lane_bits(scalar_p.xd)) << where;
            EXPECT_EQ(lane_bits(lane_p.n), lane_bits(scalar_p.n)) << where;
          }
        }
      }
    }
  }
}

TEST(FilterLanes, StateVariableSettingsGiveTheScalarBits) {
  for (const float sr : {48000.0f, 44100.0f}) expect_svf_settings_scalar(sr);
  varne::DenormalGuard flush;
  expect_svf_settings_scalar(96000.0f);
}

uint32_t coeff_bits(const SvfCoeffs& c, std::size_t field) {
  const float v[] = {c.fc, c.qc, c.sr, c.k, c.a1, c.a2, c.a3};
  return lane_bits(v[field]);
}

// State-variable coefficients worked out ahead, four lanes at a time, are what each filter's
// own step works out, key and value: a filter that takes them steps as one that does not, and
// its cache then holds what the other's holds. Each kind of one stage and of two, the
// cutoffs, resonances and drives turned through the lanes (the lanes' caches filled before
// with other settings or with none).
void expect_svf_ahead_scalar(float sr) {
  std::size_t turn = 0;
  for (const FilterKind k :
       {FilterKind::Lp24, FilterKind::Hp24, FilterKind::Bp12, FilterKind::Lp12}) {
    for (std::size_t round = 0; round < 40; ++round, ++turn) {
      std::array<FilterState, 4> primed, plain;
      alignas(16) float cutoff[4], res[4];
      float drive[4];
      for (std::size_t j = 0; j < 4; ++j) {
        if ((round + j) % 3 != 0)
          primed[j].process_cached(k, 0.2f, 900.0f, kSvfRes[(turn + 2 * j) % kSvfRes.size()],
                                   30.0f, sr);
        plain[j] = primed[j];
        cutoff[j] = kLadderCutoffs[(turn + 7 * j) % kLadderCutoffs.size()];
        res[j] = kSvfRes[(turn + 3 * j) % kSvfRes.size()];
        drive[j] = kSvfDrives[(turn + 5 * j) % kSvfDrives.size()];
      }
      FilterState::SvfAhead ahead;
      FilterState::svf_ahead(k, _mm_load_ps(cutoff), _mm_load_ps(res), sr, ahead);
      for (std::size_t j = 0; j < 4; ++j) {
        primed[j].prime_svf(k, ahead, j, sr);
        const FilterState::Cache before = primed[j].cache();
        const float x = 0.3f * float(j) - 0.45f;
        FilterState::Pending primed_p, plain_p;
        const bool stage = primed[j].begin_cached(k, x, cutoff[j], res[j], drive[j], sr, primed_p);
        const auto where = ::testing::Message()
                           << "kind " << int(k) << " round " << round << " lane " << j
                           << " cutoff " << cutoff[j] << " res " << res[j] << " drive "
                           << drive[j];
        ASSERT_EQ(stage, plain[j].begin_cached(k, x, cutoff[j], res[j], drive[j], sr, plain_p))
            << where;
        EXPECT_EQ(lane_bits(primed_p.y1), lane_bits(plain_p.y1)) << where;
        // What was put in the cache is what the plain step worked out: the primed step took it.
        const FilterState::Cache& after = plain[j].cache();
        const std::size_t stages = (k == FilterKind::Lp24 || k == FilterKind::Hp24) ? 2 : 1;
        for (std::size_t s = 0; s < stages; ++s)
          for (std::size_t field = 0; field < 7; ++field)
            EXPECT_EQ(coeff_bits(before.svf[s], field), coeff_bits(after.svf[s], field))
                << where << " stage " << s << " field " << field;
        if (stages == 2) {
          EXPECT_EQ(lane_bits(before.pair_zeta), lane_bits(after.pair_zeta)) << where;
          EXPECT_EQ(lane_bits(before.q1), lane_bits(after.q1)) << where;
          EXPECT_EQ(lane_bits(before.q2), lane_bits(after.q2)) << where;
        }
      }
    }
  }
}

TEST(FilterLanes, StateVariableCoefficientsAheadAreTheSteps) {
  for (const float sr : {48000.0f, 44100.0f, 8000.0f}) expect_svf_ahead_scalar(sr);
  varne::DenormalGuard flush;
  for (const float sr : {48000.0f, 96000.0f}) expect_svf_ahead_scalar(sr);
}

// State-variable filters stepping four at a time with coefficients worked out ahead end as each
// filter's scalar `begin_cached` leaves it: outputs, driven input, character amount, states and
// whether the character stage follows. Each kind, every lane mask of two lanes or more, the
// inputs, states, cutoffs, resonances and drives turned through the lanes (drives on either side
// of the character stage's threshold), over steps whose settings move and hold.
void expect_svf_lanes_scalar(float sr) {
  std::size_t turn = 0;
  const auto pick = [&turn](const std::vector<float>& v, std::size_t j, std::size_t stride) {
    return v[(turn + stride * j) % v.size()];
  };
  for (const FilterKind k : {FilterKind::Lp24, FilterKind::Hp24, FilterKind::Lp12, FilterKind::Hp12,
                             FilterKind::Bp12, FilterKind::Nc12}) {
    for (unsigned lanes = 3; lanes < 16; ++lanes) {
      if (!(lanes & (lanes - 1))) continue;
      for (std::size_t round = 0; round < 6; ++round, ++turn) {
        std::array<FilterState, 4> lane_fs, scalar_fs;
        for (std::size_t j = 0; j < 4; ++j) {
          FilterState& f = lane_fs[j];
          f.process_cached(k, 0.1f, pick(kLadderCutoffs, j, 7), 40.0f, 30.0f, sr);
          for (std::size_t s = 0; s < 2; ++s) {
            f.svf[s].ic1 = pick(kLadderStates, j + 2 * s, 3);
            f.svf[s].ic2 = pick(kLadderStates, j + 2 * s + 1, 5);
          }
          scalar_fs[j] = f;
        }
        FilterState* fs[4] = {&lane_fs[0], &lane_fs[1], &lane_fs[2], &lane_fs[3]};
        for (std::size_t step = 0; step < 3; ++step) {
          alignas(16) float x[4], cutoff[4], res[4], drive[4];
          for (std::size_t j = 0; j < 4; ++j) {
            // A zero input into a resting filter steps alone: none here.
            x[j] = pick(kLadderInputs, j + step, 7);
            if (x[j] == 0.0f) x[j] = 0.01f;
            const std::size_t at = step == 2 ? j + 1 : j;
            cutoff[j] = pick(kLadderCutoffs, at, 7);
            res[j] = pick(kSvfRes, at, 3);
            drive[j] = pick(kSvfDrives, at + step, 5);
          }
          FilterState::SvfAhead ahead;
          FilterState::svf_ahead(k, _mm_load_ps(cutoff), _mm_load_ps(res), sr, ahead);
          FilterState::Pending lane_p[4], scalar_p[4];
          const unsigned staged =
              FilterState::begin_svfs(fs, lanes, k, x, cutoff, drive, sr, lane_p, ahead);
          for (std::size_t j = 0; j < 4; ++j) {
            if (!(lanes & (1u << j))) continue;
            const bool stage =
                scalar_fs[j].begin_cached(k, x[j], cutoff[j], res[j], drive[j], sr, scalar_p[j]);
            const auto where = ::testing::Message()
                               << "kind " << int(k) << " lanes " << lanes << " round " << round
                               << " step " << step << " lane " << j << " x " << x[j] << " cutoff "
                               << cutoff[j] << " res " << res[j] << " drive " << drive[j];
            ASSERT_EQ(bool(staged & (1u << j)), stage) << where;
            // A NaN output resets its filter whatever its sign.
            if (!(std::isnan(lane_p[j].y1) && std::isnan(scalar_p[j].y1))) {
              EXPECT_EQ(lane_bits(lane_p[j].y1), lane_bits(scalar_p[j].y1)) << where;
            }
            expect_same_svf_states(lane_fs[j], scalar_fs[j], where);
            if (!stage) continue;
            EXPECT_EQ(lane_bits(lane_p[j].xd), lane_bits(scalar_p[j].xd)) << where;
            EXPECT_EQ(lane_bits(lane_p[j].n), lane_bits(scalar_p[j].n)) << where;
            EXPECT_EQ(lane_bits(lane_p[j].rate), lane_bits(scalar_p[j].rate)) << where;
            EXPECT_EQ(lane_bits(lane_p[j].cutoff), lane_bits(scalar_p[j].cutoff)) << where;
            EXPECT_TRUE(!lane_p[j].twice && lane_p[j].k == k) << where;
          }
        }
      }
    }
  }
}

TEST(FilterLanes, StateVariableLanesGiveTheScalarBits) {
  for (const float sr : {48000.0f, 44100.0f, 8000.0f}) expect_svf_lanes_scalar(sr);
  varne::DenormalGuard flush;
  for (const float sr : {48000.0f, 96000.0f}) expect_svf_lanes_scalar(sr);
}

// A run's samples as `SvfLanes::run` reads them: settings that hold, the lanes that run and
// those that are calm.
struct RunSource {
  std::vector<int> runs, calms;
  std::vector<std::array<float, 4>> xs, cutoffs;
  float res_value = 40.0f;
  int run(std::size_t i) const { return runs[i]; }
  int calm(std::size_t i) const { return calms[i]; }
  __m128 x(std::size_t i) const { return _mm_loadu_ps(xs[i].data()); }
  __m128 cutoff(std::size_t i) const { return _mm_loadu_ps(cutoffs[i].data()); }
  bool settings_held() const { return true; }
  __m128 res(std::size_t) const { return _mm_set1_ps(res_value); }
  __m128 drive(std::size_t) const { return _mm_setzero_ps(); }
};

// Filters of kind `k` in lanes step through `src` as each filter alone: their outputs, and at
// the end their states and caches.
void expect_svf_run_scalar(FilterKind k, float sr, const RunSource& src) {
  const std::size_t n = src.runs.size();
  std::array<FilterState, 4> lanes, alone;
  for (std::size_t j = 0; j < 4; ++j) {
    lanes[j].process_cached(k, 0.1f, 450.0f, src.res_value, 0.0f, sr);
    alone[j] = lanes[j];
  }
  FilterState* fs[4] = {&lanes[0], &lanes[1], &lanes[2], &lanes[3]};
  std::vector<std::array<float, 4>> out(n);
  SvfLanes svf(k, fs, 0xF, sr);
  svf.run(n, src, [&](std::size_t i, __m128 y) { _mm_storeu_ps(out[i].data(), y); });
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      if (!(src.runs[i] & (1 << j))) continue;
      const float want =
          alone[j].step_or_rest(k, (src.calms[i] & (1 << j)) != 0, src.xs[i][j],
                                src.cutoffs[i][j], src.res_value, 0.0f, sr);
      EXPECT_EQ(lane_bits(out[i][j]), lane_bits(want))
          << "kind " << int(k) << " sample " << i << " lane " << j;
    }
  }
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t s = 0; s < 2; ++s)
      for (std::size_t field = 0; field < 7; ++field)
        EXPECT_EQ(coeff_bits(lanes[j].cache().svf[s], field),
                  coeff_bits(alone[j].cache().svf[s], field))
            << "kind " << int(k) << " lane " << j << " stage " << s << " field " << field;
    expect_same_svf_states(lanes[j], alone[j], ::testing::Message()
                                                   << "kind " << int(k) << " lane " << j);
  }
}

// Lanes pause for runs of samples of their own lengths while their cutoffs move every third
// sample, so that a lane takes up its steps with a cutoff that held over the sample before but
// is not its cached one, and lanes whose cutoffs never move step beside them. Some samples in
// which every lane runs take a NaN in one lane, whose filter resets; one lane then stays calm
// with a zero input to the end and rests (its cache keeps the cutoff it had), also while every
// lane runs.
RunSource lanes_pausing() {
  RunSource src;
  for (std::size_t i = 0; i < 64; ++i) {
    int run = 0;
    int calm = 0;
    std::array<float, 4> x{}, cutoff{};
    for (std::size_t j = 0; j < 4; ++j) {
      if ((i / (3 + j)) % 2 == 0 || j == 3) run |= 1 << j;
      x[j] = 0.4f * float((i * 7 + j * 3) % 11) / 11.0f - 0.2f;
      cutoff[j] = j == 3 ? 1200.0f : 500.0f + 37.0f * float((i / 3) * (j + 1));
    }
    // Every lane runs in samples 24, 32, 42, 43 and 50.
    if (i == 24) x[2] = kNan;
    if (i == 32) x[0] = -kNan;
    if (i == 42) x[1] = kNan;
    if (i > 42) {
      x[1] = 0.0f;
      calm |= 2;
    }
    src.runs.push_back(run);
    src.calms.push_back(calm);
    src.xs.push_back(x);
    src.cutoffs.push_back(cutoff);
  }
  return src;
}

// Every lane runs but for two samples in which none does and two in which only the first two
// do, and the cutoffs move in the first of each (and now and then between): the lanes take up
// their steps with cutoffs that held since but are not their cached ones.
RunSource runs_pausing() {
  RunSource src;
  for (std::size_t i = 0; i < 24; ++i) {
    std::size_t moves = 0;
    for (const std::size_t at : {3, 6, 10, 16, 20}) moves += i >= at;
    std::array<float, 4> x{}, cutoff{};
    for (std::size_t j = 0; j < 4; ++j) {
      x[j] = 0.3f * float((i * 5 + j * 7) % 13) / 13.0f - 0.1f;
      cutoff[j] = 700.0f + 53.0f * float(moves * (j + 1));
    }
    src.runs.push_back(i == 10 || i == 11 ? 0 : i == 16 || i == 17 ? 3 : 0xF);
    src.calms.push_back(0);
    src.xs.push_back(x);
    src.cutoffs.push_back(cutoff);
  }
  return src;
}

// Filters in lanes step as each filter alone, whatever the kind.
void expect_svf_runs_scalar(float sr) {
  for (const FilterKind k : {FilterKind::Lp24, FilterKind::Lp12, FilterKind::Hp24,
                             FilterKind::Hp12, FilterKind::Bp12, FilterKind::Nc12})
    for (const RunSource& src : {lanes_pausing(), runs_pausing()})
      expect_svf_run_scalar(k, sr, src);
}

TEST(FilterLanes, StateVariableRunsAreEachFilterAlone) {
  for (const float sr : {48000.0f, 44100.0f}) expect_svf_runs_scalar(sr);
  varne::DenormalGuard flush;
  expect_svf_runs_scalar(48000.0f);
}

// Comb pitches: both zeros, a subnormal, NaN, infinities, the ends of the tuning range, both
// sides of the loop cutoff's rest below 2250 Hz, and huge.
const std::vector<float> kCombFreqs = {0.0f,    -0.0f,   1e-40f, kNan,   kInf,    -kInf,
                                       19.0f,   20.0f,   55.0f,  440.0f, 2249.0f, 2250.0f,
                                       2300.0f, 9000.5f, 2e4f,   3e4f,   1e30f,   123.4f};

// Comb resonances: those whose gain is kept (up to 80) and those above, past the clamps, NaN.
const std::vector<float> kCombRes = {110.0f, 60.0f,  60.0f,  80.0f, 80.5f,  0.0f, -0.0f,
                                     -3.0f,  127.0f, 200.0f, kNan,  1e-40f, 33.3f};
// Comb inputs: both zeros, a subnormal, loud enough for the soft limit, NaN and infinities.
const std::vector<float> kCombInputs = {0.5f,  -0.3f, 0.0f, -0.0f, 1e-40f, 2.5f,
                                        -6.0f, 0.05f, kNan, kInf,  -kInf,  1.9f};

// Combs stepping four at a time give, step after step, the bits, states, loop responses and kept
// gains of combs stepping alone: each sign, every lane mask, the pitches, resonances and inputs
// turned through the lanes, from fresh delays and gliding ones; combs not yet ready for the rate
// step alone beside them. With `ahead`, the steps take rows worked out ahead from the combs ready
// at the start, every third round's foreseen for another pitch at the third step, so that from
// there the steps find rows of other delays (the loop responses kept in the combs, a memo, then
// go unchecked).
void expect_comb_lanes_scalar(float sr, bool ahead = false) {
  std::size_t turn = 0;
  for (const bool negative : {false, true}) {
    for (unsigned lanes = 1; lanes < 16; ++lanes) {
      for (std::size_t round = 0; round < 8; ++round, ++turn) {
        std::array<Comb, 4> lane_c, scalar_c;
        for (std::size_t j = 0; j < 4; ++j) {
          Comb& c = lane_c[j];
          // Some combs start fresh; the others run at a pitch first and glide from it.
          if ((round + j) % 4 != 0) {
            for (std::size_t i = 0; i < 1 + (turn + j) % 5; ++i)
              c.process(negative, 0.7f - 0.2f * float(i),
                        kCombFreqs[(turn + 11 * j) % kCombFreqs.size()], 100.0f, sr);
          } else {
            c.prepare(sr);
          }
          scalar_c[j] = c;
        }
        Comb* combs[4] = {&lane_c[0], &lane_c[1], &lane_c[2], &lane_c[3]};
        constexpr std::size_t kSteps = 6;
        const auto freq_at = [&](std::size_t step, std::size_t j) {
          return kCombFreqs[(turn + 5 * j + (step % 3 == 2 ? 0 : step)) % kCombFreqs.size()];
        };
        std::array<Comb::Ahead, kSteps> rows;
        unsigned ready_at_start = 0;
        for (std::size_t j = 0; j < 4; ++j)
          if (lane_c[j].ready_for(sr)) ready_at_start |= 1u << j;
        const bool with_rows = ahead && ready_at_start != 0;
        if (with_rows) {
          __m128 foreseen[kSteps];
          for (std::size_t step = 0; step < kSteps; ++step) {
            alignas(16) float f[4];
            for (std::size_t j = 0; j < 4; ++j)
              f[j] = step == 2 && round % 3 == 0 ? freq_at(step, j) * 0.75f : freq_at(step, j);
            foreseen[step] = _mm_load_ps(f);
          }
          Comb::ahead_rows(combs, ready_at_start, negative, foreseen, kSteps, sr, rows.data());
        }
        for (std::size_t step = 0; step < kSteps; ++step) {
          alignas(16) float freq[4], res[4], x[4];
          unsigned ready = 0;
          for (std::size_t j = 0; j < 4; ++j) {
            freq[j] = freq_at(step, j);
            res[j] = kCombRes[(turn + 3 * j + (step > 2 ? 1 : step)) % kCombRes.size()];
            x[j] = kCombInputs[(turn + 7 * j + step) % kCombInputs.size()];
            if ((lanes & (1u << j)) && lane_c[j].ready_for(sr)) ready |= 1u << j;
          }
          alignas(16) float got[4] = {};
          if (ready != 0)
            _mm_store_ps(
                got, Comb::process_lanes(combs, ready, negative, _mm_load_ps(x), freq, res, sr,
                                         nullptr, with_rows ? &rows[step] : nullptr));
          for (std::size_t j = 0; j < 4; ++j) {
            if (!(lanes & (1u << j))) continue;
            if (!(ready & (1u << j)))
              got[j] = lane_c[j].process(negative, x[j], freq[j], res[j], sr);
            const float want = scalar_c[j].process(negative, x[j], freq[j], res[j], sr);
            const auto where = ::testing::Message()
                               << "negative " << negative << " lanes " << lanes << " round "
                               << round << " step " << step << " lane " << j << " freq " << freq[j]
                               << " res " << res[j] << " x " << x[j];
            // A NaN output resets its filter whatever its sign, which the compiler's order of
            // an addition's operands decides.
            if (!(std::isnan(got[j]) && std::isnan(want))) {
              EXPECT_EQ(lane_bits(got[j]), lane_bits(want)) << where;
            }
            const Comb& a = lane_c[j];
            const Comb& b = scalar_c[j];
            if (!with_rows) {
              EXPECT_EQ(a.tune_f0, b.tune_f0) << where;
              for (const auto field :
                   {&Comb::LoopTune::a, &Comb::LoopTune::b, &Comb::LoopTune::m_lp,
                    &Comb::LoopTune::m_dc, &Comb::LoopTune::tau_lp, &Comb::LoopTune::tau_dc})
                EXPECT_EQ(lane_bits(a.tune.*field), lane_bits(b.tune.*field)) << where;
              EXPECT_EQ(lane_bits(a.loop_a), lane_bits(b.loop_a)) << where;
            }
            for (const auto field :
                 {&Comb::delay, &Comb::lp, &Comb::dc_in, &Comb::dc_out, &Comb::low_gain})
              EXPECT_EQ(lane_bits(a.*field), lane_bits(b.*field)) << where;
            EXPECT_EQ(a.low_gain_res, b.low_gain_res) << where;
            EXPECT_EQ(a.pos, b.pos) << where;
            EXPECT_EQ(a.delay_set, b.delay_set) << where;
            ASSERT_EQ(a.buf.size(), b.buf.size()) << where;
            EXPECT_EQ(std::memcmp(a.buf.data(), b.buf.data(), a.buf.size() * sizeof(float)), 0)
                << where;
          }
        }
      }
    }
  }
}

// Combs stepping four at a time read their delay lines as combs stepping alone do, wherever the
// four samples around the read position lie: whole, starting past the write position's wrap, or
// straddling the end of the line. Each line holds distinct samples, so that a sample read from
// the wrong place changes the output.
void expect_comb_reads_scalar() {
  constexpr float sr = 48000.0f;
  Comb warm;
  warm.process(false, 0.0f, 440.0f, 60.0f, sr);
  const std::size_t len = warm.buf.size();
  // Write positions at and near both ends and in the middle; delays from the shortest up.
  const std::size_t positions[] = {0, 1,       2,       3,       4,       5,      6,
                                   9, len / 2, len - 4, len - 3, len - 2, len - 1};
  const float delays[] = {2.2f, 2.9f, 3.5f, 4.4f, 5.6f, 6.5f, 7.7f, 11.0f, 600.3f, 2395.0f};
  for (const bool negative : {false, true}) {
    for (std::size_t turn = 0; turn < std::size(positions) * std::size(delays); ++turn) {
      std::array<Comb, 4> lane_c, scalar_c;
      alignas(16) float freq[4], res[4] = {60.0f, 100.0f, 60.0f, 127.0f};
      alignas(16) float x[4] = {0.1f, -0.2f, 0.3f, 0.0f};
      for (std::size_t j = 0; j < 4; ++j) {
        Comb& c = lane_c[j];
        c = warm;
        for (std::size_t k = 0; k < len; ++k) c.buf[k] = 0.001f * float(k % 997) - 0.4f;
        c.pos = positions[(turn + j) % std::size(positions)];
        c.delay = delays[(turn / std::size(positions) + 3 * j) % std::size(delays)];
        c.delay_set = true;
        freq[j] = sr / c.delay;
        scalar_c[j] = c;
      }
      Comb* combs[4] = {&lane_c[0], &lane_c[1], &lane_c[2], &lane_c[3]};
      alignas(16) float got[4];
      _mm_store_ps(got, Comb::process_lanes(combs, 0xF, negative, _mm_load_ps(x), freq, res, sr));
      for (std::size_t j = 0; j < 4; ++j) {
        const float want = scalar_c[j].process(negative, x[j], freq[j], res[j], sr);
        EXPECT_EQ(lane_bits(got[j]), lane_bits(want))
            << "negative " << negative << " lane " << j << " pos " << scalar_c[j].pos << " delay "
            << scalar_c[j].delay;
        EXPECT_EQ(lane_c[j].pos, scalar_c[j].pos);
        EXPECT_EQ(std::memcmp(lane_c[j].buf.data(), scalar_c[j].buf.data(), len * sizeof(float)),
                  0);
      }
    }
  }
}

// The drive gains worked out ahead are the ones each filter's step works out alone: drives at
// and around the clamps and the character threshold, NaN and infinities, in sets where some
// lanes do not run and some keep the drive their cache has, then half the lanes' drives moved.
// With `held`, the values kept beside the caches are theirs after every call.
void expect_drive_gains_ahead_scalar(bool held) {
  const float drives[] = {0.0f,   -0.0f, -3.0f, 25.4f, 25.41f, 30.0f, 63.5f,  127.0f,
                          200.0f, kNan,  kInf,  -kInf, 1e-40f, 1.0f,  101.6f, 90.0f};
  constexpr std::size_t kSets = 4;
  for (std::size_t sets = 1; sets <= kSets; ++sets) {
    for (std::size_t turn = 0; turn < 16; ++turn) {
      std::array<std::array<FilterState, 4>, kSets> ahead, alone;
      std::array<std::array<FilterState*, 4>, kSets> fs{};
      std::array<unsigned, kSets> lanes{};
      std::array<std::array<float, 4>, kSets> drive{};
      std::array<FilterState::DriveLanes, kSets> kept{};
      for (std::size_t s = 0; s < sets; ++s) {
        lanes[s] = unsigned(turn + 5 * s) % 16;
        for (std::size_t j = 0; j < 4; ++j) {
          fs[s][j] = &ahead[s][j];
          drive[s][j] = drives[(turn + 3 * s + 7 * j) % 16];
          // Every other filter's cache already has this drive.
          if ((s + j) % 2) {
            ahead[s][j].step_or_rest(FilterKind::Lp24, false, 0.1f, 500.0f, 40.0f, drive[s][j],
                                     48000.0f);
            alone[s][j] = ahead[s][j];
          }
        }
        kept[s] = FilterState::drive_lanes_of(fs[s], 0xF);
      }
      for (std::size_t round = 0; round < 2; ++round) {
        if (round == 1)
          for (std::size_t s = 0; s < sets; ++s)
            for (std::size_t j = 0; j < 4; j += 2)
              drive[s][j] = drives[(turn + s + 5 * j + 9) % 16];
        FilterState::drive_gains_ahead(fs.data(), lanes.data(), drive.data(), sets,
                                       held ? kept.data() : nullptr);
        for (std::size_t s = 0; s < sets; ++s) {
          alignas(16) float kept_d[4], kept_gain[4], kept_n[4];
          _mm_store_ps(kept_d, kept[s].d);
          _mm_store_ps(kept_gain, kept[s].gain);
          _mm_store_ps(kept_n, kept[s].n);
          for (std::size_t j = 0; j < 4; ++j) {
            if (!(lanes[s] & (1u << j))) continue;
            const auto where = ::testing::Message()
                               << "held " << held << " round " << round << " set " << s << " lane "
                               << j << " drive " << drive[s][j];
            if (held) {
              const FilterState::Cache& c = ahead[s][j].cache();
              EXPECT_EQ(lane_bits(kept_d[j]), lane_bits(c.d)) << where;
              EXPECT_EQ(lane_bits(kept_gain[j]), lane_bits(c.drive_gain)) << where;
              EXPECT_EQ(lane_bits(kept_n[j]), lane_bits(c.drive_n)) << where;
            }
            const float got = ahead[s][j].step_or_rest(FilterKind::Lp24, false, 0.3f, 500.0f, 40.0f,
                                                       drive[s][j], 48000.0f);
            const float want = alone[s][j].step_or_rest(FilterKind::Lp24, false, 0.3f, 500.0f,
                                                        40.0f, drive[s][j], 48000.0f);
            const FilterState::Cache& a = ahead[s][j].cache();
            const FilterState::Cache& b = alone[s][j].cache();
            EXPECT_EQ(lane_bits(got), lane_bits(want)) << where;
            EXPECT_EQ(lane_bits(a.d), lane_bits(b.d)) << where;
            EXPECT_EQ(lane_bits(a.drive_gain), lane_bits(b.drive_gain)) << where;
            EXPECT_EQ(lane_bits(a.drive_n), lane_bits(b.drive_n)) << where;
          }
        }
      }
    }
  }
}

// Filters of one kind stepping side by side give, step after step, the bits of filters stepping
// alone: every lane mask, drives below and above the character threshold, moving resonances,
// inputs that make a result not finite (the filter resets), then each filter turned to a
// 4th-order state-variable kind, which reads the resonance values the steps left in its cache.
// With `held`, the steps read drive values kept beside the caches through the run, and what is
// kept of the lanes found settled through each run of one kind (the filters start of another kind,
// and without a comb), as a group of voices' filters do; every third step the first lane rests, so
// that it settles after the others and later rests while settled.
void expect_side_by_side_scalar(FilterKind kind, bool held) {
  constexpr float sr = 48000.0f;
  const float drives[] = {30.0f, 127.0f, 10.0f, 90.0f, 64.0f};
  const float res[] = {60.0f, 61.5f, 127.0f, 0.0f, 100.0f, 60.0f};
  const float inputs[] = {0.4f, -0.9f, 0.0f, 3.0f, kNan, 0.2f, kInf, -0.6f, 1e-40f};
  const float cutoffs[] = {2000.0f, 150.0f, 9000.0f, 440.0f};
  std::size_t turn = 0;
  for (unsigned run = 1; run < 16; ++run) {
    std::array<FilterState, 4> lane_fs, scalar_fs;
    FilterState* fs[4] = {&lane_fs[0], &lane_fs[1], &lane_fs[2], &lane_fs[3]};
    const std::array<FilterState*, 4> each = {fs[0], fs[1], fs[2], fs[3]};
    FilterState::DriveLanes kept = FilterState::drive_lanes_of(each, run);
    Settled settled;
    for (std::size_t step = 0; step < 10; ++step, ++turn) {
      const FilterKind k = step < 8 ? kind : FilterKind::Lp24;
      if (step == 8) settled = Settled{};
      const FilterKind kinds[4] = {k, k, k, k};
      const unsigned now = held && step % 3 == 0 ? run & (run - 1) : run;
      alignas(16) float x[4], cutoff[4], r[4], drive[4], got[4] = {};
      for (std::size_t j = 0; j < 4; ++j) {
        x[j] = inputs[(turn + 5 * j) % std::size(inputs)];
        cutoff[j] = cutoffs[(turn / 3 + j) % std::size(cutoffs)];
        r[j] = res[(turn + 2 * j) % std::size(res)];
        drive[j] = drives[(turn / 2 + j) % std::size(drives)];
      }
      if (held) {
        const std::array<float, 4> drives_now = {drive[0], drive[1], drive[2], drive[3]};
        FilterState::drive_gains_ahead(&each, &now, &drives_now, 1, &kept);
        SideBySide side;
        // As a slot of another kind would leave them: the steps must put their own in.
        for (FilterState::Pending& pj : side.p) {
          pj.k = oversampled(k) ? FilterKind::CmbPos : FilterKind::Lpac;
          pj.twice = !oversampled(k);
        }
        begin_side_by_side<true>(fs, kinds, now, 0, x, cutoff, r, drive, sr, got, side, nullptr,
                                 nullptr, &kept, &settled);
        if (side.first) {
          drive_lanes(side.calls, side.first, side.c1, side.second, &side.y2, &side.c2);
          finish_side_by_side_of(k, fs, side, got);
        }
      } else {
        step_filters_side_by_side<true>(fs, kinds, run, 0, x, cutoff, r, drive, sr, got);
      }
      for (std::size_t j = 0; j < 4; ++j) {
        if (!(now & (1u << j))) continue;
        const float want = scalar_fs[j].step_or_rest(k, false, x[j], cutoff[j], r[j], drive[j], sr);
        const auto where = ::testing::Message() << "kind " << int(k) << " run " << run << " step "
                                                << step << " lane " << j << " x " << x[j];
        if (!(std::isnan(got[j]) && std::isnan(want))) {
          EXPECT_EQ(lane_bits(got[j]), lane_bits(want)) << where;
        }
        for (std::size_t s = 0; s < 4; ++s)
          EXPECT_EQ(lane_bits(lane_fs[j].ladder[s]), lane_bits(scalar_fs[j].ladder[s])) << where;
        EXPECT_EQ(lane_bits(lane_fs[j].svf[0].ic1), lane_bits(scalar_fs[j].svf[0].ic1)) << where;
        EXPECT_EQ(lane_bits(lane_fs[j].svf[1].ic2), lane_bits(scalar_fs[j].svf[1].ic2)) << where;
      }
    }
  }
}

TEST(FilterLanes, SideBySideStepsOfOneKindGiveTheScalarBits) {
  const FilterKind kinds[] = {FilterKind::Lpac, FilterKind::CmbPos, FilterKind::CmbNeg,
                              FilterKind::Bp12};
  for (const bool held : {false, true})
    for (const FilterKind k : kinds) expect_side_by_side_scalar(k, held);
  varne::DenormalGuard flush;
  for (const bool held : {false, true})
    for (const FilterKind k : kinds) expect_side_by_side_scalar(k, held);
}

TEST(FilterLanes, DriveGainsAheadAreTheSteps) {
  for (const bool held : {false, true}) expect_drive_gains_ahead_scalar(held);
  varne::DenormalGuard flush;
  for (const bool held : {false, true}) expect_drive_gains_ahead_scalar(held);
}

TEST(FilterLanes, CombLanesGiveTheScalarBits) {
  for (const float sr : {48000.0f, 44100.0f, 22050.0f}) expect_comb_lanes_scalar(sr);
  varne::DenormalGuard flush;
  for (const float sr : {48000.0f, 96000.0f}) expect_comb_lanes_scalar(sr);
}

TEST(FilterLanes, CombRowsAheadGiveTheScalarBits) {
  for (const float sr : {48000.0f, 44100.0f, 22050.0f}) expect_comb_lanes_scalar(sr, true);
  varne::DenormalGuard flush;
  for (const float sr : {48000.0f, 96000.0f}) expect_comb_lanes_scalar(sr, true);
}

TEST(FilterLanes, CombLanesReadTheirLinesAsAlone) {
  expect_comb_reads_scalar();
  varne::DenormalGuard flush;
  expect_comb_reads_scalar();
}

}  // namespace
}  // namespace dobrix
