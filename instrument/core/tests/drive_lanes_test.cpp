#include "instrument/core/drive_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/adaa_tanh.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix::drive_lanes_test {
namespace {

using testing::kInf;
using testing::kNan;

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Every field of two stages equal to the bit (NaN and signed zeros included).
std::string state_difference(const DriveStage& a, const DriveStage& b) {
  using F = float DriveStage::*;
  static constexpr std::array<std::pair<F, const char*>, 34> kFloats = {{
      {&DriveStage::x1, "x1"},
      {&DriveStage::l1, "l1"},
      {&DriveStage::x2, "x2"},
      {&DriveStage::l2, "l2"},
      {&DriveStage::dc_in1, "dc_in1"},
      {&DriveStage::dc_out1, "dc_out1"},
      {&DriveStage::dc_in2, "dc_in2"},
      {&DriveStage::dc_out2, "dc_out2"},
      {&DriveStage::cached_rate, "cached_rate"},
      {&DriveStage::cached_n, "cached_n"},
      {&DriveStage::c_rise, "c_rise"},
      {&DriveStage::c_fall, "c_fall"},
      {&DriveStage::low_cut_amount, "low_cut_amount"},
      {&DriveStage::o_coeff, "o_coeff"},
      {&DriveStage::dc_pole, "dc_pole"},
      {&DriveStage::crackle_coeff, "crackle_coeff"},
      {&DriveStage::slow_coeff, "slow_coeff"},
      {&DriveStage::gain_a, "gain_a"},
      {&DriveStage::gain_b, "gain_b"},
      {&DriveStage::offset_t, "offset_t"},
      {&DriveStage::crackle_amount, "crackle_amount"},
      {&DriveStage::sub_amount, "sub_amount"},
      {&DriveStage::crackle_unit, "crackle_unit"},
      {&DriveStage::zc_sign, "zc_sign"},
      {&DriveStage::sub_sign, "sub_sign"},
      {&DriveStage::sub_coeff, "sub_coeff"},
      {&DriveStage::o, "o"},
      {&DriveStage::t, "t"},
      {&DriveStage::t_coeff, "t_coeff"},
      {&DriveStage::t_cutoff, "t_cutoff"},
      {&DriveStage::crackle_value, "crackle_value"},
      {&DriveStage::crackle_smooth, "crackle_smooth"},
      {&DriveStage::slow_value, "slow_value"},
      {&DriveStage::slow_smooth, "slow_smooth"},
  }};
  for (const auto& [m, name] : kFloats)
    if (bits(a.*m) != bits(b.*m)) return name;
  for (std::size_t i = 0; i < 4; ++i) {
    if (bits(a.rise[i]) != bits(b.rise[i]) || bits(a.fall[i]) != bits(b.fall[i]))
      return "rise/fall";
    if (bits(a.follow[i]) != bits(b.follow[i])) return "follow";
  }
  if (bits(a.c_sub[0]) != bits(b.c_sub[0]) || bits(a.c_sub[1]) != bits(b.c_sub[1])) return "c_sub";
  if (a.rate_known != b.rate_known || a.in_lanes != b.in_lanes || a.zc_counter != b.zc_counter ||
      a.period != b.period || a.hold != b.hold || a.crackle_counter != b.crackle_counter ||
      a.slow_counter != b.slow_counter)
    return "counters";
  return {};
}

struct Rand {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float unit() { return float(next() >> 8) / 16777216.0f; }
};

// Per lane: a stage stepped by the lanes and a copy stepped alone, with the same inputs.
struct Lane {
  DriveStage lanes, alone;
  uint32_t seed_lanes, seed_alone;
  float n;
  FilterKind kind;
  float cutoff, sr, freq, level;
  bool twice;  // an oversampled filter: two calls a sample, the second a repeat
};

// What a run of calls on states kept in lanes went through between two of its stores: the
// events that take a stage's rare steps, each counted where the stage had been called before.
struct MidRun {
  int refreshes = 0, periods = 0, draws = 0, resets = 0, idle = 0;
};

// Runs `samples` samples of four differently set lanes through `drive_lanes` (random lanes idle
// in each call; the repeat calls in a call of their own or with the first ones) and through
// `DriveStage::process`, and compares every output and state. With `run`, the calls go through
// one `DriveRun`, its states stored back now and then (and compared then), stages now and then
// reset between calls as their filters' resets do.
void run_lanes(uint32_t seed, int samples, MidRun* run = nullptr) {
  Rand r{seed};
  DriveRun drives;
  // Lanes called since the last store.
  unsigned called = 0;
  std::array<Lane, 4> lane{};
  const float amounts[] = {0.045f, 0.1f, 0.1439f, 0.1441f, 0.3f, 0.62f, 0.9f, 1.0f};
  const FilterKind kinds[] = {FilterKind::Lp24, FilterKind::Lpac,   FilterKind::CmbPos,
                              FilterKind::Bp12, FilterKind::Hp12,   FilterKind::Lpms,
                              FilterKind::Nc12, FilterKind::CmbNeg, FilterKind::Lppg};
  for (std::size_t j = 0; j < 4; ++j) {
    Lane& l = lane[j];
    l.seed_lanes = l.seed_alone = 0x2545F491u + uint32_t(j) * 7919u;
    l.n = amounts[r.next() % 8];
    l.kind = kinds[r.next() % 9];
    l.cutoff = 20.0f * std::exp2(r.unit() * 10.0f);
    l.sr = r.next() % 3 == 0 ? 96000.0f : 48000.0f;
    l.freq = 30.0f + 3000.0f * r.unit();
    l.level = 0.05f + 3.0f * r.unit();
    l.twice = r.next() % 2 == 0;
  }
  std::array<float, 4> phase{};
  for (int i = 0; i < samples; ++i) {
    // Now and then a lane changes its amount, cutoff, signal or rate.
    for (std::size_t j = 0; j < 4; ++j) {
      Lane& l = lane[j];
      const uint32_t e = r.next() % 1000;
      if (e < 8) l.n = amounts[r.next() % 8];
      if (e >= 8 && e < 12) l.n = 0.01f + 0.98f * r.unit();
      if (e == 12) l.kind = kinds[r.next() % 9];
      if (e >= 13 && e < 30) l.cutoff *= 0.9f + 0.2f * r.unit();
      if (e == 30) l.freq = 30.0f + 3000.0f * r.unit();
      if (e == 31) l.level = r.next() % 4 == 0 ? 0.0f : 0.05f + 3.0f * r.unit();
      if (e == 32) l.sr = l.sr == 48000.0f ? 44100.0f : 48000.0f;
      if (e == 33) l.n += 0.00005f;  // within the cache's tolerance
      if (e == 34) {
        l.lanes.reset();
        l.alone.reset();
        if (run && (called & (1u << j))) ++run->resets;
      }
    }
    std::array<DriveCall, 4> calls_1{}, calls_2{};
    unsigned mask = 0, again = 0;
    std::array<float, 4> xd{}, y{};
    for (std::size_t j = 0; j < 4; ++j) {
      Lane& l = lane[j];
      if (r.next() % 5 == 0) continue;  // idle in this call
      mask |= 1u << j;
      phase[j] += l.freq / l.sr;
      if (phase[j] >= 1.0f) phase[j] -= 1.0f;
      float v = l.level * std::sin(6.2831853f * phase[j]) + 0.01f * (r.unit() - 0.5f);
      switch (r.next() % 400) {
        case 0:
          v = kNan;
          break;
        case 1:
          v = kInf;
          break;
        case 2:
          v = -1e30f;
          break;
        case 3:
          v = 1e-40f;
          break;
        case 4:
          v = -0.0f;
          break;
        case 5:
          v = 0.0f;
          break;
        case 6:
          v = 40.0f;
          break;
        default:
          break;
      }
      y[j] = v;
      xd[j] = r.next() % 500 == 0 ? kNan : std::tanh(v * 2.0f);
      const float sr = l.twice ? 2.0f * l.sr : l.sr;
      calls_1[j] = {&l.lanes, y[j], xd[j], l.n, l.kind, l.cutoff, sr, &l.seed_lanes, false};
      if (l.twice) {
        again |= 1u << j;
        calls_2[j] = calls_1[j];
        calls_2[j].y = 0.9f * y[j];
        calls_2[j].repeat = true;
      }
    }
    std::array<float, 4> out_1{}, out_2{};
    const auto call = [&](const std::array<DriveCall, 4>& calls, unsigned m,
                          std::array<float, 4>& out, unsigned a = 0,
                          const std::array<float, 4>* y_a = nullptr,
                          std::array<float, 4>* out_a = nullptr) {
      if (run) {
        drives.step(calls, m, out, a, y_a, out_a);
      } else {
        drive_lanes(calls, m, out, a, y_a, out_a);
      }
    };
    if (i % 2) {
      call(calls_1, mask, out_1);
      call(calls_2, again, out_2);
    } else {
      std::array<float, 4> y_again{};
      for (std::size_t j = 0; j < 4; ++j) y_again[j] = calls_2[j].y;
      call(calls_1, mask, out_1, again, &y_again, &out_2);
    }
    if (run && (called & ~mask)) ++run->idle;
    // In a run, the states are compared where they are stored back.
    const bool compare = !run || r.next() % 64 == 0 || i + 1 == samples;
    if (run && compare) {
      drives.finish();
      called = 0;
    }
    for (std::size_t j = 0; j < 4; ++j) {
      if (!(mask & (1u << j))) continue;
      Lane& l = lane[j];
      const float sr = l.twice ? 2.0f * l.sr : l.sr;
      const DriveStage before = l.alone;
      const uint32_t seed_before = l.seed_alone;
      const float want_1 =
          l.alone.process(y[j], xd[j], l.n, l.kind, l.cutoff, sr, l.seed_alone, false);
      ASSERT_EQ(bits(out_1[j]), bits(want_1)) << "sample " << i << " lane " << j;
      if (l.twice) {
        const float want_2 =
            l.alone.process(0.9f * y[j], xd[j], l.n, l.kind, l.cutoff, sr, l.seed_alone, true);
        ASSERT_EQ(bits(out_2[j]), bits(want_2)) << "sample " << i << " lane " << j << " repeat";
      }
      ASSERT_EQ(l.seed_lanes, l.seed_alone) << "sample " << i << " lane " << j;
      if (run && (called & (1u << j))) {
        run->refreshes += before.cached_n != l.alone.cached_n;
        run->periods += before.period != l.alone.period;
        run->draws += seed_before != l.seed_alone;
      }
      if (!compare) continue;
      const std::string diff = state_difference(l.lanes, l.alone);
      ASSERT_TRUE(diff.empty()) << "sample " << i << " lane " << j << ": " << diff;
    }
    if (run && !compare) called |= mask;
  }
}

TEST(DriveLanes, EachLaneIsTheScalarStage) {
  for (uint32_t seed : {1u, 0x9e3779b9u, 12345u, 777u}) {
    SCOPED_TRACE(seed);
    run_lanes(seed, 40000);
  }
}

TEST(DriveLanes, EachLaneIsTheScalarStageWithDenormalsFlushed) {
  varne::DenormalGuard flush;
  for (uint32_t seed : {2u, 0x85ebca6bu, 4242u}) {
    SCOPED_TRACE(seed);
    run_lanes(seed, 40000);
  }
}

// The same calls through a run that keeps the states in lanes, stored back now and then: each
// run of calls between two stores saw coefficients refreshed, new periods, crackle draws, stages
// reset and lanes idle.
TEST(DriveLanes, RunsOfCallsAreTheScalarStage) {
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    MidRun mid;
    for (uint32_t seed : {3u, 0x27d4eb2fu, 31337u}) {
      SCOPED_TRACE(seed);
      run_lanes(seed + (flushed ? 1u : 0u), 40000, &mid);
    }
    EXPECT_GT(mid.refreshes, 0);
    EXPECT_GT(mid.periods, 0);
    EXPECT_GT(mid.draws, 0);
    EXPECT_GT(mid.resets, 0);
    EXPECT_GT(mid.idle, 0);
  }
}

// Lanes whose inputs nearly meet take the mean's tanh; with one lane close and the others not,
// each keeps its own branch.
TEST(DriveLanes, LanesTakeTheirOwnSaturatorBranch) {
  std::array<DriveStage, 4> lanes{}, alone{};
  std::array<uint32_t, 4> seeds{1, 2, 3, 4}, seeds_alone{1, 2, 3, 4};
  const float inputs[][4] = {
      {0.0f, 0.5f, -0.0f, 2.0f},     {0.0f, 0.5f, 0.0f, -2.0f},      {0.0005f, 9.9f, 1e-40f, 30.0f},
      {kNan, 0.0f, -1e-40f, 1e30f},  {0.0f, kInf, 0.5f, -1e30f},     {0.0f, 0.0f, 0.0f, 0.0f},
      {-4.5f, 0.25f, 0.2501f, 4.5f}, {-4.5f, 0.25f, 0.2502f, -4.5f},
  };
  for (const auto& in : inputs) {
    std::array<DriveCall, 4> calls{};
    for (std::size_t j = 0; j < 4; ++j)
      calls[j] = {&lanes[j], in[j],     0.2f, 0.05f + 0.3f * float(j), FilterKind::Lp24, 1000.0f,
                  48000.0f,  &seeds[j], false};
    std::array<float, 4> out{};
    drive_lanes(calls, 15u, out);
    for (std::size_t j = 0; j < 4; ++j) {
      const float want = alone[j].process(in[j], 0.2f, 0.05f + 0.3f * float(j), FilterKind::Lp24,
                                          1000.0f, 48000.0f, seeds_alone[j]);
      EXPECT_EQ(bits(out[j]), bits(want)) << in[j] << " lane " << j;
      EXPECT_EQ(state_difference(lanes[j], alone[j]), "") << in[j] << " lane " << j;
    }
  }
}

// The saturator at its thresholds (|z| = 9, |z - x| = 0.001 and their neighbours), on awkward
// values, each lane against the scalar form, with and without denormals flushed.
TEST(DriveLanes, SaturatorLanesAtThresholds) {
  const float up = std::nextafter(9.0f, 10.0f);
  const float down = std::nextafter(9.0f, 0.0f);
  const float values[] = {0.0f,   -0.0f,  1e-40f, -1e-40f, 1e-30f, 0.001f, -0.001f, 0.0005f,
                          9.0f,   -9.0f,  up,     -up,     down,   -down,  8.999f,  9.001f,
                          30.0f,  -30.0f, 1e30f,  -1e30f,  kInf,   -kInf,  kNan,    0.5f,
                          0.501f, 0.499f, 1.0f,   1.001f,  0.999f, 2.0f,   -2.001f, 0.0015f};
  // Pairs (z, x) from the table and pairs exactly 0.001 apart in float arithmetic.
  std::vector<std::pair<float, float>> pairs;
  for (float z : values)
    for (float x : values) pairs.emplace_back(z, x);
  for (float x : {0.0f, 0.5f, -3.0f, 8.9995f, 1e-3f}) {
    float z = x + 0.001f;
    while (std::fabs(z - x) < 0.001f) z = std::nextafter(z, 100.0f);
    pairs.emplace_back(z, x);
    pairs.emplace_back(std::nextafter(z, -100.0f), x);
    pairs.emplace_back(x, z);
  }
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    for (std::size_t i = 0; i + 4 <= pairs.size(); i += 3) {
      alignas(16) float z[4], x[4], l[4], out[4], x_after[4], l_after[4];
      float want[4], x_want[4], l_want[4];
      for (std::size_t j = 0; j < 4; ++j) {
        z[j] = pairs[i + j].first;
        x[j] = pairs[i + j].second;
        l[j] = (i + j) % 7 == 0 ? kNan : log_term(x[j]);
        x_want[j] = x[j];
        l_want[j] = l[j];
        want[j] = adaa_tanh(z[j], x_want[j], l_want[j]);
      }
      __m128 xv = _mm_load_ps(x), lv = _mm_load_ps(l);
      _mm_store_ps(out, adaa_tanh4(_mm_load_ps(z), xv, lv, 15));
      _mm_store_ps(x_after, xv);
      _mm_store_ps(l_after, lv);
      for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(bits(out[j]), bits(want[j])) << z[j] << " after " << x[j] << " " << flushed;
        EXPECT_EQ(bits(x_after[j]), bits(x_want[j]));
        EXPECT_EQ(bits(l_after[j]), bits(l_want[j])) << z[j] << " " << flushed;
      }
    }
  }
}

// Stages at the edges of their states (counters at 0, 1 and their top, periods at and beyond
// 2^31, rates that make e3's hold overflow or vanish, signs and followers at and around the
// inputs, the tone's cutoff at its 2 % step, the crackle's draws due), each call's lanes
// differently placed, against the scalar stage; with and without denormals flushed.
TEST(DriveLanes, StatesAtTheirEdges) {
  const uint32_t counts[] = {0u,          1u,          2u,          8u,          9u,          10u,
                             0x7fffffffu, 0x80000000u, 0x80000001u, 0xfffffffeu, 0xffffffffu, 500u};
  // Inputs may be anything; a state the stage keeps flushed is 0 or finite beyond 1e-15 (a NaN
  // there would meet the input's NaN, and which of two NaNs an operation gives is the
  // compiler's choice of operand order).
  const float values[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e-15f, 0.1f,  -0.1f, 0.5f,
                          1.0f, -1.0f, 3.0f,   kNan,    kInf,   -kInf, 1e30f, 0.0001f};
  const float held[] = {0.0f, 2e-15f, -2e-15f, 0.1f,  -0.1f,  0.5f,
                        1.0f, -1.0f,  3.0f,    1e30f, -1e30f, 0.0001f};
  // The crackle's followers stay within its values, the compression within 0 to 1.
  const float bounded[] = {0.0f, 2e-15f, -2e-15f, 0.1f, -0.5f, 0.97f, -1.0f, 2.9f, -3.0f};
  const float rates[] = {48000.0f, 96000.0f, 1e10f, 1e11f, 20.0f, 44100.0f};
  const float amounts[] = {0.05f, 0.1439f, 0.1441f, 0.3f, 0.38f, 0.62f, 1.0f, 1e-40f};
  const FilterKind kinds[] = {FilterKind::Lp24, FilterKind::Bp12, FilterKind::CmbPos,
                              FilterKind::Lpac};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    Rand r{flushed ? 99u : 7u};
    const auto count = [&] { return counts[r.next() % std::size(counts)]; };
    const auto value = [&] { return values[r.next() % std::size(values)]; };
    const auto state = [&] { return held[r.next() % std::size(held)]; };
    const auto small = [&] { return bounded[r.next() % std::size(bounded)]; };
    for (int i = 0; i < 20000; ++i) {
      std::array<DriveStage, 4> lanes{}, alone{};
      std::array<uint32_t, 4> seed{}, seed_alone{};
      std::array<DriveCall, 4> calls{};
      std::array<float, 4> y_again{};
      unsigned mask = 0, again = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        DriveStage& d = lanes[j];
        const float sr = rates[r.next() % std::size(rates)];
        const float n = amounts[r.next() % std::size(amounts)];
        const FilterKind kind = kinds[r.next() % std::size(kinds)];
        const float cutoff = r.next() % 4 == 0 ? value() : 100.0f + 5000.0f * r.unit();
        seed[j] = seed_alone[j] = r.next() | 1u;
        // Coefficients of some earlier setting, or of this one.
        uint32_t warm = seed[j];
        const float n_before = r.next() % 2 ? n : amounts[r.next() % std::size(amounts)];
        d.process(0.3f, 0.2f, n_before, kind, cutoff, r.next() % 3 ? sr : 48000.0f, warm);
        d.hold = count();
        d.zc_counter = count();
        d.period = count();
        d.crackle_counter = r.next() % 2 ? 0u : count();
        d.slow_counter = r.next() % 2 ? 0u : count();
        d.zc_sign = float(int(r.next() % 3) - 1);
        d.sub_sign = r.next() % 2 ? 1.0f : -1.0f;
        for (float& f : d.follow) f = r.next() % 2 ? f : std::fabs(state());
        d.follow[DriveStage::kW] = state();
        d.c_sub = {std::fabs(small()) / 3.0f, state()};
        d.crackle_smooth = small();
        d.slow_smooth = r.next() % 2 ? d.slow_smooth : small() / 3.0f;
        d.t = state();
        if (r.next() % 4 == 0) d.t_coeff = 0.0f;
        if (r.next() % 2) d.t_cutoff = (1.5f * cutoff) * (r.next() % 2 ? 1.02f : 1.0201f);
        alone[j] = d;
        if (r.next() % 6 == 0) continue;
        mask |= 1u << j;
        // y at e1, e2 or e3 (no step up), around them or awkward; xd around the crossings.
        float y = value();
        const uint32_t pick = r.next() % 6;
        if (pick < 4) y = d.follow[pick];
        if (pick == 4) y = -d.follow[DriveStage::kE3];
        const float xds[] = {
            0.1f, std::nextafter(0.1f, 1.0f), -0.1f, std::nextafter(-0.1f, -1.0f), kNan, 0.0f};
        const float xd = xds[r.next() % std::size(xds)];
        calls[j] = {&d, y, xd, n, kind, cutoff, sr, &seed[j], r.next() % 8 == 0};
        if (r.next() % 2) {
          again |= 1u << j;
          y_again[j] = r.next() % 2 ? y : value();
        }
      }
      std::array<float, 4> out{}, out_again{};
      drive_lanes(calls, mask, out, again, &y_again, &out_again);
      for (std::size_t j = 0; j < 4; ++j) {
        if (!(mask & (1u << j))) {
          ASSERT_EQ(state_difference(lanes[j], alone[j]), "") << i << " idle lane " << j;
          continue;
        }
        const DriveCall& c = calls[j];
        const float want = alone[j].process(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate,
                                            seed_alone[j], c.repeat);
        ASSERT_EQ(bits(out[j]), bits(want)) << i << " lane " << j << " " << flushed;
        if (again & (1u << j)) {
          const float want_again = alone[j].process(y_again[j], c.xd, c.n, c.kind, c.cutoff,
                                                    c.sample_rate, seed_alone[j], true);
          ASSERT_EQ(bits(out_again[j]), bits(want_again)) << i << " lane " << j << " again";
        }
        ASSERT_EQ(seed[j], seed_alone[j]) << i << " lane " << j;
        ASSERT_EQ(state_difference(lanes[j], alone[j]), "")
            << i << " lane " << j << " " << flushed << " x1 " << std::hex << bits(lanes[j].x1)
            << " " << bits(alone[j].x1) << " mask " << mask << " again " << again << " y "
            << bits(c.y) << " n " << bits(c.n) << " sr " << bits(c.sample_rate) << " rep "
            << c.repeat;
      }
    }
  }
}

// Amounts that move in several lanes of one call are worked out four lanes at a time: at the
// thresholds of the amount's pieces (the crackle's, the sub-octave's, the low cut's, the
// first low-pass's top against the rate), tiny, huge and infinite, against the scalar stage;
// with a lane's rate moving the call takes the stages' own steps, and an amount that is not a
// number moves nothing.
TEST(DriveLanes, AmountsMovingInSeveralLanesAtOnce) {
  const float amounts[] = {0.045f,
                           0.144f,
                           std::nextafter(0.144f, 1.0f),
                           std::nextafter(0.144f, 0.0f),
                           0.3f,
                           std::nextafter(0.3f, 1.0f),
                           0.379921f,
                           std::nextafter(0.379921f, 1.0f),
                           7000.0f / 11500.0f,
                           1.0f,
                           1e-40f,
                           1e-30f,
                           2.0f,
                           1e30f,
                           kInf};
  const float rates[] = {48000.0f, 96000.0f, 20000.0f, 20.0f, 1e10f};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    Rand r{flushed ? 5u : 6u};
    for (int i = 0; i < 4000; ++i) {
      std::array<DriveStage, 4> lanes{}, alone{};
      std::array<uint32_t, 4> seed{}, seed_alone{};
      std::array<DriveCall, 4> calls{};
      const bool odd = i % 8 == 0;
      for (std::size_t j = 0; j < 4; ++j) {
        const float sr = rates[r.next() % std::size(rates)];
        seed[j] = seed_alone[j] = uint32_t(i) * 4u + uint32_t(j) + 1u;
        uint32_t warm = seed[j];
        lanes[j].process(0.2f, 0.3f, 0.05f, FilterKind::Lp24, 800.0f, sr, warm);
        alone[j] = lanes[j];
        float n = amounts[r.next() % std::size(amounts)];
        float rate = sr;
        if (odd && j == 3) {
          if (r.next() % 2)
            n = kNan;
          else
            rate = 2.0f * sr;
        }
        calls[j] = {
            &lanes[j], 0.4f - 0.2f * float(j), 0.2f, n, FilterKind::Bp12, 1000.0f, rate, &seed[j],
            false};
      }
      std::array<float, 4> out{};
      drive_lanes(calls, 15u, out);
      for (std::size_t j = 0; j < 4; ++j) {
        const DriveCall& c = calls[j];
        const float want =
            alone[j].process(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, seed_alone[j]);
        ASSERT_EQ(bits(out[j]), bits(want)) << i << " lane " << j << " n " << c.n << " " << flushed;
        ASSERT_EQ(state_difference(lanes[j], alone[j]), "")
            << i << " lane " << j << " n " << c.n << " sr " << c.sample_rate << " " << flushed;
      }
    }
  }
}

// A lane outside the mask is neither read nor written.
TEST(DriveLanes, IdleLanesKeepTheirState) {
  std::array<DriveStage, 4> st{};
  std::array<uint32_t, 4> seeds{5, 6, 7, 8};
  std::array<DriveCall, 4> calls{};
  for (std::size_t j = 0; j < 4; ++j)
    calls[j] = {&st[j], 0.3f, 0.4f, 0.9f, FilterKind::Lpac, 500.0f, 96000.0f, &seeds[j], false};
  std::array<float, 4> out{};
  drive_lanes(calls, 15u, out);
  const DriveStage before = st[2];
  const uint32_t seed_before = seeds[2];
  std::array<float, 4> again{7.0f, 7.0f, 7.0f, 7.0f};
  drive_lanes(calls, 0b1011u, again);
  EXPECT_EQ(state_difference(st[2], before), "");
  EXPECT_EQ(seeds[2], seed_before);
  EXPECT_EQ(again[2], 7.0f);
  calls[2].stage = nullptr;  // never dereferenced while idle
  calls[2].seed = nullptr;
  drive_lanes(calls, 0b1011u, again);
}

// In a run, the lanes that all take a second call step on while a held lane idles: each called
// lane is the scalar stage, the idle lane's state and both its outputs stay as they were.
TEST(DriveLanes, SecondCallsOnEveryCalledLaneLeaveTheIdleOne) {
  for (const unsigned idle : {0u, 2u, 3u}) {
    SCOPED_TRACE(idle);
    std::array<DriveStage, 4> st{}, alone{};
    std::array<uint32_t, 4> seeds{5, 6, 7, 8}, seeds_alone = seeds;
    std::array<DriveCall, 4> calls{};
    const auto set = [&](int i) {
      for (std::size_t j = 0; j < 4; ++j) {
        const float y = 2.0f * std::sin(0.37f * float(i) + float(j));
        calls[j] = {&st[j],
                    y,
                    std::tanh(2.0f * y),
                    0.3f + 0.2f * float(j),
                    FilterKind::Lpac,
                    900.0f,
                    96000.0f,
                    &seeds[j],
                    false};
      }
    };
    const auto scalar = [&](std::size_t j, float y, bool repeat) {
      const DriveCall& c = calls[j];
      return alone[j].process(y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, seeds_alone[j],
                              repeat);
    };
    DriveRun run;
    std::array<float, 4> out{}, out_again{};
    set(0);
    run.step(calls, 15u, out);
    for (std::size_t j = 0; j < 4; ++j) scalar(j, calls[j].y, false);
    const unsigned called = 15u & ~(1u << idle);
    for (int i = 1; i < 200; ++i) {
      set(i);
      std::array<float, 4> y_again;
      for (std::size_t j = 0; j < 4; ++j) y_again[j] = 0.8f * calls[j].y;
      out = {7.0f, 7.0f, 7.0f, 7.0f};
      out_again = out;
      run.step(calls, called, out, called, &y_again, &out_again);
      for (std::size_t j = 0; j < 4; ++j) {
        if (j == idle) {
          ASSERT_EQ(out[j], 7.0f);
          ASSERT_EQ(out_again[j], 7.0f);
          continue;
        }
        ASSERT_EQ(bits(out[j]), bits(scalar(j, calls[j].y, false))) << i << " lane " << j;
        ASSERT_EQ(bits(out_again[j]), bits(scalar(j, y_again[j], true))) << i << " lane " << j;
      }
    }
    run.finish();
    for (std::size_t j = 0; j < 4; ++j)
      EXPECT_EQ(state_difference(st[j], alone[j]), "") << "lane " << j;
  }
}

// The stages of up to four runs of four lanes, stepped together and stepped alone: equal seeds
// from `first_seed` on, and per lane an amount and a cutoff.
struct RunStages {
  static constexpr std::size_t kRuns = DriveRun::kMostTogether;
  std::array<std::array<DriveStage, 4>, kRuns> together{}, alone{};
  std::array<std::array<uint32_t, 4>, kRuns> seed_together{}, seed_alone{};
  std::array<std::array<float, 4>, kRuns> n{}, cutoff{};
  RunStages(Rand& r, uint32_t first_seed) {
    for (std::size_t g = 0; g < kRuns; ++g) {
      for (std::size_t j = 0; j < 4; ++j) {
        seed_together[g][j] = seed_alone[g][j] = first_seed + uint32_t(4 * g + j) * 7919u;
        n[g][j] = 0.05f + 0.9f * r.unit();
        cutoff[g][j] = 40.0f * std::exp2(r.unit() * 8.0f);
      }
    }
  }
};

// Up to four runs stepped together give each run's own steps: outputs and states to the bit,
// whatever lanes each calls (none, one lane alone, some or all, with and without repeats), so
// that their log terms and tanh go one, two or three calls at once in every combination.
TEST(DriveLanes, RunsSteppedTogetherAreEachRunAlone) {
  constexpr std::size_t kRuns = DriveRun::kMostTogether;
  const float awkward[] = {kNan, kInf, -1e30f, 1e-40f, -0.0f, 0.0f, 40.0f, 1e-3f};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    Rand r{flushed ? 99u : 7u};
    // Per run: its stages stepped together with the other runs' and stepped alone.
    RunStages stages(r, 1u);
    auto& [together, alone, seed_together, seed_alone, n, cutoff] = stages;
    std::array<DriveRun, kRuns> runs_together, runs_alone;
    for (int i = 0; i < 6000; ++i) {
      const std::size_t count = 1 + r.next() % kRuns;
      std::array<std::array<DriveCall, 4>, kRuns> calls_t{}, calls_a{};
      std::array<std::array<float, 4>, kRuns> y_again{}, out_t{}, out_a{}, again_t{}, again_a{};
      std::array<DriveRun*, kRuns> runs{};
      std::array<DriveRun::Step, kRuns> steps{};
      for (std::size_t g = 0; g < count; ++g) {
        // Mostly all lanes; now and then none, one or a few.
        const uint32_t pick = r.next() % 8;
        const unsigned mask = pick < 4    ? 15u
                              : pick == 4 ? 0u
                              : pick == 5 ? 1u << (r.next() % 4)
                                          : r.next() % 16;
        const unsigned again = r.next() % 3 == 0 ? mask & (r.next() % 16) : 0u;
        for (std::size_t j = 0; j < 4; ++j) {
          float y = 3.0f * std::sin(0.01f * float(i) * float(1 + j + g)) + 0.01f * r.unit();
          if (r.next() % 300 == 0) y = awkward[r.next() % 8];
          if (r.next() % 500 == 0) n[g][j] = 0.05f + 0.9f * r.unit();
          const float sr = again & (1u << j) ? 96000.0f : 48000.0f;
          const FilterKind kind = g % 2 ? FilterKind::Lp24 : FilterKind::Lpac;
          calls_t[g][j] = {&together[g][j], y,  std::tanh(2.0f * y),  n[g][j], kind,
                           cutoff[g][j],    sr, &seed_together[g][j], false};
          calls_a[g][j] = calls_t[g][j];
          calls_a[g][j].stage = &alone[g][j];
          calls_a[g][j].seed = &seed_alone[g][j];
          y_again[g][j] = 0.9f * y;
        }
        runs[g] = &runs_together[g];
        steps[g] = {&calls_t[g], mask, &out_t[g], again, &y_again[g], &again_t[g]};
        runs_alone[g].step(calls_a[g], mask, out_a[g], again, &y_again[g], &again_a[g]);
      }
      DriveRun::step_together(runs.data(), steps.data(), count);
      for (std::size_t g = 0; g < count; ++g) {
        for (std::size_t j = 0; j < 4; ++j) {
          if (!(steps[g].mask & (1u << j))) continue;
          ASSERT_EQ(bits(out_t[g][j]), bits(out_a[g][j])) << i << " run " << g << " lane " << j;
          if (steps[g].again & (1u << j)) {
            ASSERT_EQ(bits(again_t[g][j]), bits(again_a[g][j]))
                << i << " run " << g << " lane " << j << " again";
          }
        }
      }
      if (r.next() % 50 != 0 && i + 1 != 6000) continue;
      for (std::size_t g = 0; g < kRuns; ++g) {
        runs_together[g].finish();
        runs_alone[g].finish();
        for (std::size_t j = 0; j < 4; ++j) {
          ASSERT_EQ(seed_together[g][j], seed_alone[g][j]) << i << " run " << g << " lane " << j;
          ASSERT_EQ(state_difference(together[g][j], alone[g][j]), "")
              << i << " run " << g << " lane " << j << (flushed ? " flushed" : "");
        }
      }
    }
  }
}

// Runs stepped together that call only their lanes 0 and 1 share the lanes of one of them (a
// group of two voices): each lane's outputs and states are still its stage's own steps to the
// bit, through every way the sharing starts and ends (a run calling a wider lane, no lane, being
// finished alone, a stage reset between calls), and lanes without a call keep their outputs.
TEST(DriveLanes, RunsCallingTwoLanesShareLanes) {
  constexpr std::size_t kRuns = DriveRun::kMostTogether;
  // Masks by weight: mostly within lanes 0 and 1, now and then none or wider.
  const unsigned masks[] = {3u, 3u, 3u, 3u, 1u, 2u, 3u, 1u, 0u, 15u, 4u, 7u};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    Rand r{flushed ? 31u : 17u};
    RunStages stages(r, 5u);
    auto& [together, alone, seed_together, seed_alone, n, cutoff] = stages;
    std::array<DriveRun, kRuns> runs;
    const float kept = -123.0f;
    for (int i = 0; i < 8000; ++i) {
      // A stretch of steady masks, so that sharing lasts, then a change.
      const std::size_t count = i % 97 < 60 ? kRuns : 1 + r.next() % kRuns;
      std::array<std::array<DriveCall, 4>, kRuns> calls{};
      std::array<std::array<float, 4>, kRuns> y_again{}, out{}, out_again{};
      std::array<DriveRun*, kRuns> in_step{};
      std::array<DriveRun::Step, kRuns> steps{};
      std::array<std::size_t, kRuns> which{};
      for (std::size_t g = 0; g < count; ++g) {
        // The runs in turn, or shuffled now and then.
        which[g] = i % 5 == 0 ? (g + std::size_t(i)) % kRuns : g;
        const std::size_t w = which[g];
        const unsigned mask = i % 97 < 60 && w < 2 ? 3u : masks[r.next() % 12];
        const unsigned again = w % 2 ? mask & (r.next() % 2 ? 15u : r.next() % 16) : 0u;
        for (std::size_t j = 0; j < 4; ++j) {
          // Amounts moving in some lanes, so that several take new coefficients at once.
          if (r.next() % 4 == 0)
            n[w][j] = std::clamp(n[w][j] + 0.002f * (r.unit() - 0.4f), 0.01f, 1.0f);
          float y = 2.5f * std::sin(0.013f * float(i) * float(1 + j + w)) + 0.01f * r.unit();
          if (r.next() % 400 == 0) y = r.next() % 2 ? kNan : 1e-40f;
          const float sr = again & (1u << j) ? 96000.0f : 48000.0f;
          const FilterKind kind = w % 2 ? FilterKind::Lpac : FilterKind::CmbPos;
          calls[w][j] = {&together[w][j], y,  std::tanh(2.0f * y),  n[w][j], kind,
                         cutoff[w][j],    sr, &seed_together[w][j], false};
          y_again[w][j] = 0.9f * y;
          out[w][j] = out_again[w][j] = kept;
        }
        in_step[g] = &runs[w];
        steps[g] = {&calls[w], mask, &out[w], again, &y_again[w], &out_again[w]};
      }
      DriveRun::step_together(in_step.data(), steps.data(), count);
      for (std::size_t g = 0; g < count; ++g) {
        const std::size_t w = which[g];
        for (std::size_t j = 0; j < 4; ++j) {
          const DriveCall& c = calls[w][j];
          if (!(steps[g].mask & (1u << j))) {
            ASSERT_EQ(bits(out[w][j]), bits(kept)) << i << " run " << w << " lane " << j;
            ASSERT_EQ(bits(out_again[w][j]), bits(kept)) << i << " run " << w << " lane " << j;
            continue;
          }
          const float want = alone[w][j].process(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate,
                                                 seed_alone[w][j], false);
          ASSERT_EQ(bits(out[w][j]), bits(want)) << i << " run " << w << " lane " << j;
          if (steps[g].again & (1u << j)) {
            const float want_again = alone[w][j].process(y_again[w][j], c.xd, c.n, c.kind, c.cutoff,
                                                         c.sample_rate, seed_alone[w][j], true);
            ASSERT_EQ(bits(out_again[w][j]), bits(want_again))
                << i << " run " << w << " lane " << j;
          } else {
            ASSERT_EQ(bits(out_again[w][j]), bits(kept)) << i << " run " << w << " lane " << j;
          }
        }
      }
      // Now and then a stage reset between calls, or one run finished alone and its states
      // compared.
      const uint32_t e = r.next() % 64;
      const std::size_t w = r.next() % kRuns, j = r.next() % 4;
      if (e == 0) {
        together[w][j].reset();
        alone[w][j].reset();
      }
      if (e == 1 || i + 1 == 8000) {
        runs[w].finish();
        for (std::size_t k = 0; k < 4; ++k) {
          ASSERT_EQ(seed_together[w][k], seed_alone[w][k]) << i << " run " << w << " lane " << k;
          ASSERT_EQ(state_difference(together[w][k], alone[w][k]), "")
              << i << " run " << w << " lane " << k << (flushed ? " flushed" : "");
        }
      }
    }
    for (std::size_t w = 0; w < kRuns; ++w) {
      runs[w].finish();
      for (std::size_t k = 0; k < 4; ++k)
        ASSERT_EQ(state_difference(together[w][k], alone[w][k]), "")
            << "run " << w << " lane " << k;
    }
  }
}

// The log terms' lanes, one, two and three vectors at once, are the scalar log term on a grid
// through every range of floats (zeros, subnormals, the cut at 9, huge, infinities and NaNs),
// with and without denormals flushed.
TEST(DriveLanes, LogTermLanesOnAGridOfFloats) {
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    alignas(16) float v[12];
    std::size_t filled = 0;
    const auto check = [&] {
      __m128 in[3], one[3], two[2], three[3];
      for (std::size_t k = 0; k < 3; ++k) {
        in[k] = _mm_load_ps(v + 4 * k);
        one[k] = log_term4(in[k]);
      }
      log_term4(in[0], in[1], two[0], two[1]);
      log_term4(in[0], in[1], in[2], three[0], three[1], three[2]);
      alignas(16) float got[3][3][4];
      for (std::size_t k = 0; k < 3; ++k) {
        _mm_store_ps(got[0][k], one[k]);
        _mm_store_ps(got[1][k], k < 2 ? two[k] : one[k]);
        _mm_store_ps(got[2][k], three[k]);
      }
      for (std::size_t i = 0; i < 12; ++i) {
        const uint32_t want = bits(log_term(v[i]));
        for (std::size_t form = 0; form < 3; ++form)
          ASSERT_EQ(bits(got[form][i / 4][i % 4]), want)
              << std::hex << bits(v[i]) << " form " << form << " " << flushed;
      }
    };
    for (uint64_t b = 0; b <= 0xffffffffull; b += 4093) {
      v[filled++] = std::bit_cast<float>(uint32_t(b));
      if (filled == 12) {
        check();
        filled = 0;
      }
    }
    const float edges[] = {0.0f,   -0.0f,   9.0f,   std::nextafter(9.0f, 10.0f),
                           -9.0f,  kInf,    -kInf,  kNan,
                           1e-40f, -1e-45f, 43.67f, 52.0f};
    for (float e : edges) v[filled++ % 12] = e;
    check();
  }
}

// The flush from the bits of |v| gives the scalar flush's bits: on a grid over every float, at
// the edges of its range (both signs) and for the values beyond it.
TEST(DriveLanes, FlushFromBitsIsTheScalarFlush) {
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    std::vector<float> v;
    for (uint64_t b = 0; b <= 0xffffffffull; b += 65521)
      v.push_back(std::bit_cast<float>(uint32_t(b)));
    for (const float e : {1e-15f, std::nextafter(1e-15f, 1.0f), std::nextafter(1e-15f, 0.0f),
                          FLT_MAX, kInf, kNan, 0.0f, 1e-40f, FLT_MIN, 1.0f,
                          std::bit_cast<float>(0x7fc12345u), std::bit_cast<float>(0x7f800001u)}) {
      v.push_back(e);
      v.push_back(-e);
    }
    while (v.size() % 4) v.push_back(0.0f);
    for (std::size_t i = 0; i < v.size(); i += 4) {
      alignas(16) float got[4];
      _mm_store_ps(got, flush4_bits(_mm_loadu_ps(v.data() + i)));
      for (std::size_t j = 0; j < 4; ++j)
        ASSERT_EQ(bits(got[j]), bits(flush(v[i + j])))
            << std::hex << bits(v[i + j]) << " " << flushed;
    }
  }
}

// The log terms of two and three vectors at once are those of each alone.
TEST(DriveLanes, LogTermsAtOnceAreEachAlone) {
  const float values[] = {0.0f,  -0.0f, 1e-40f, -1e-40f, 0.5f,    -0.5f, 9.0f,  -9.0f,
                          9.01f, 8.99f, 30.0f,  -30.0f,  kNan,    kInf,  -kInf, 1e-8f,
                          4.5f,  -2.0f, 0.001f, 1e30f,   -1e-30f, 3.0f,  -3.0f, 0.25f};
  for (const bool flushed : {false, true}) {
    std::optional<varne::DenormalGuard> guard;
    if (flushed) guard.emplace();
    for (std::size_t i = 0; i + 12 <= std::size(values); i += 4) {
      __m128 v[3];
      for (std::size_t k = 0; k < 3; ++k) v[k] = _mm_loadu_ps(&values[(i + 4 * k) % 24]);
      __m128 two[2], three[3];
      log_term4(v[0], v[1], two[0], two[1]);
      log_term4(v[0], v[1], v[2], three[0], three[1], three[2]);
      for (std::size_t k = 0; k < 3; ++k) {
        alignas(16) float want[4], got3[4], got2[4];
        _mm_store_ps(want, log_term4(v[k]));
        _mm_store_ps(got3, three[k]);
        if (k < 2) _mm_store_ps(got2, two[k]);
        for (std::size_t j = 0; j < 4; ++j) {
          EXPECT_EQ(bits(got3[j]), bits(want[j])) << i << " " << k << " " << j << " " << flushed;
          if (k < 2) {
            EXPECT_EQ(bits(got2[j]), bits(want[j])) << i << " " << k << " " << j;
          }
          EXPECT_EQ(bits(want[j]), bits(log_term(values[(i + 4 * k) % 24 + j])));
        }
      }
    }
  }
}

}  // namespace
}  // namespace dobrix::drive_lanes_test
