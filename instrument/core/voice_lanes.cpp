// Voices of one sound side by side: over a run, each voice takes its control steps up to its
// filters, then the filters of the same slot step for all voices at once, one voice per SSE
// lane, then each voice takes its amplitude stage. A voice's control steps read nothing its
// filter steps or amplitude stage write (but for a steal fade's end, known from its start), and
// each sample's amplitude stage takes the level and pan factors of its own control steps from the
// scratch, so every voice does its own tick's steps with the same inputs in their order, whatever
// its lane.

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "instrument/core/dsp_util.h"
#include "instrument/core/filter_lanes.h"
#include "instrument/core/filter_steps.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/voice.h"

namespace dobrix {

int Voice::run_filter_lanes(const Sound& sound, Voice* const* voices, TickTail* const* tails_of,
                            const std::size_t* len, int lanes, float sr, LaneScratch& scratch) {
  // The tails held here: the stores into the rows and jobs would have them read again.
  TickTail* const tails[kLanes] = {tails_of[0], tails_of[1], tails_of[2], tails_of[3]};
  std::array<float, kFilters * kLanes>* const y_lanes = scratch.y_lanes.data();
  std::size_t longest = 0;
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1 << j)) longest = std::max(longest, len[j]);
  int svf_filters = 0;
  for (std::size_t f = 0; f < kFilters; ++f)
    if (svf_kind(sound.filters[f].kind)) svf_filters |= 1 << f;
  // Lane j of each sample: the bits of the state-variable filters that run in lane j, and of the
  // calm ones. Lanes past their voice's run read a job of the scratch as it is, and run nothing.
  __m128i running[LaneScratch::kSamples], calm[LaneScratch::kSamples];
  const __m128i len4 = _mm_setr_epi32(int(len[0]), int(len[1]), int(len[2]), int(len[3]));
  const __m128i svf4 = _mm_set1_epi32(svf_filters);
  __m128i stirred4 = _mm_setzero_si128();
  // The jobs' inputs and settings lane by voice, each field of the four filters in one
  // transpose; the inputs and cutoffs of every sample go with the bits.
  struct JobLanes {
    __m128 input[kFilters], cutoff[kFilters], res[kFilters], drive[kFilters];
  };
  JobLanes jobs[LaneScratch::kSamples];
  const auto take = [&](std::size_t i, __m128* to, const float(FilterJob::*field)[kFilters]) {
    __m128 v[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) v[j] = _mm_load_ps(tails[j][i].job.*field);
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    for (std::size_t f = 0; f < kFilters; ++f) to[f] = v[f];
  };
  // Lane j of sample i: the bits of the filters that run in lane j (none past its voice's run),
  // and of the calm ones.
  const auto flags_at = [&](std::size_t i, __m128i& run_bits, __m128i& calm_bits) {
    // A job's running and calm bits lie side by side: one load takes both.
    static_assert(offsetof(FilterJob, calm) == offsetof(FilterJob, running) + sizeof(int));
    const auto flags = [&](std::size_t j) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&tails[j][i].job.running));
    };
    const __m128i low = _mm_unpacklo_epi32(flags(0), flags(1));   // running 0, 1, calm 0, 1
    const __m128i high = _mm_unpacklo_epi32(flags(2), flags(3));  // running 2, 3, calm 2, 3
    const __m128i within = _mm_cmpgt_epi32(len4, _mm_set1_epi32(int(i)));
    run_bits = _mm_and_si128(_mm_unpacklo_epi64(low, high), within);
    calm_bits = _mm_unpackhi_epi64(low, high);
  };
  for (std::size_t i = 0; i < longest; ++i) {
    take(i, jobs[i].input, &FilterJob::input);
    take(i, jobs[i].cutoff, &FilterJob::cutoff);
    __m128i run_bits;
    flags_at(i, run_bits, calm[i]);
    running[i] = _mm_and_si128(run_bits, svf4);
    stirred4 = _mm_or_si128(stirred4, _mm_andnot_si128(calm[i], running[i]));
  }
  // Bit f: filter f runs in some lane and sample that is not calm.
  alignas(16) int32_t stirred_by[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(stirred_by), stirred4);
  const int stirred = stirred_by[0] | stirred_by[1] | stirred_by[2] | stirred_by[3];
  // The filters that step through the run, and those that rest through it (see
  // `SvfLanes::rest_through`); with chains, whose inputs are still to add, no filter is calm.
  std::array<std::array<FilterState*, kLanes>, kFilters> states{};
  int stepping = 0;
  for (std::size_t f = 0; f < kFilters; ++f) {
    if (!(svf_filters & (1 << f))) continue;
    for (std::size_t j = 0; j < kLanes; ++j)
      if (lanes & (1 << j)) states[f][j] = &voices[j]->filters[f];
    const FilterKind kind = sound.filters[f].kind;
    if ((stirred & (1 << f)) || !SvfLanes::rests(kind, states[f].data(), lanes)) stepping |= 1 << f;
  }
  // Whether every voice's resonance and drive smoothers rested from the first tick of its run:
  // the settings then hold their smoothers' bits throughout.
  bool held = true;
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1 << j)) held = held && voices[j]->settings_rest_;
  if (stepping != 0 && !held) {
    for (std::size_t i = 0; i < longest; ++i) {
      take(i, jobs[i].res, &FilterJob::res);
      take(i, jobs[i].drive, &FilterJob::drive);
    }
  } else if (stepping != 0 && longest != 0) {
    __m128 res[kLanes], drive[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) {
      const bool in = lanes & (1 << j);
      res[j] = in ? _mm_loadu_ps(voices[j]->smooth_res.data()) : _mm_setzero_ps();
      drive[j] = in ? _mm_loadu_ps(voices[j]->smooth_drive.data()) : _mm_setzero_ps();
    }
    _MM_TRANSPOSE4_PS(res[0], res[1], res[2], res[3]);
    _MM_TRANSPOSE4_PS(drive[0], drive[1], drive[2], drive[3]);
    for (std::size_t f = 0; f < kFilters; ++f) {
      jobs[0].res[f] = res[f];
      jobs[0].drive[f] = drive[f];
    }
  }
  // The resonances and drives of sample i, lane by voice, each filter's in its row: from the jobs
  // where the stepping filters took them above.
  const bool jobs_hold_settings = stepping != 0 && longest != 0;
  const auto settings_at = [&](std::size_t i, __m128* res, __m128* drive) {
    if (jobs_hold_settings) {
      const JobLanes& from = jobs[held ? 0 : i];
      for (std::size_t f = 0; f < kFilters; ++f) {
        res[f] = from.res[f];
        if (drive) drive[f] = from.drive[f];
      }
      return;
    }
    take(i, res, &FilterJob::res);
    if (drive) take(i, drive, &FilterJob::drive);
  };
  // Each source's output of the sample before the run, lane by voice.
  const auto kept_out = [&](std::size_t g) {
    alignas(16) float out[kLanes] = {};
    for (std::size_t j = 0; j < kLanes; ++j)
      if (lanes & (1 << j)) out[j] = voices[j]->filter_out[g];
    return _mm_load_ps(out);
  };
  // The chained input of target f in sample i, from its sources' outputs of the sample before,
  // in the order of the plain tick's sum.
  const auto chained_at = [&](std::size_t f, std::size_t i) {
    const __m128 top = _mm_set1_ps(127.0f);
    __m128 chained = _mm_setzero_ps();
    for (std::size_t g = 0; g < kFilters; ++g) {
      const auto& chain = sound.filters[g].chain;
      if (!chain || *chain != f) continue;
      const __m128 before = i == 0 ? kept_out(g) : _mm_load_ps(y_lanes[i - 1].data() + 4 * g);
      const __m128 gain = _mm_setr_ps(tails[0][i].job.chain_gain[g], tails[1][i].job.chain_gain[g],
                                      tails[2][i].job.chain_gain[g], tails[3][i].job.chain_gain[g]);
      chained = _mm_add_ps(chained, _mm_div_ps(_mm_mul_ps(before, gain), top));
    }
    return chained;
  };
  int targets = 0;
  for (const Filter& flt : sound.filters)
    if (flt.chain && *flt.chain < kFilters) targets |= 1 << *flt.chain;

  // The filters from `high` down to `low`, none of them stepping in lanes: the other kinds carry
  // state of their own, so each voice takes their steps in scalar, side by side with the other
  // voices' so that their character stages run in lanes (voices never feed one another, so
  // their order does not matter). The filters of the group go sample by sample, the later first,
  // so that a chain into an earlier one finds the sample before; within a sample none waits on
  // another, and their character stages step together, their chains of exponentials and
  // logarithms overlapping.
  const auto step_group = [&](std::size_t low, std::size_t high) {
    struct Slot {
      std::size_t f;
      FilterState* fs[kLanes] = {};
      FilterKind kinds[kLanes];
      // The character stages keep their states in lanes through the run.
      DriveRun drives;
    };
    std::array<Slot, kFilters> slots;
    // The slots' filters again, as the drive gains ahead take them (once for the run).
    std::array<std::array<FilterState*, kLanes>, kFilters> fs_of{};
    const std::size_t count = high - low + 1;
    for (std::size_t s = 0; s < count; ++s) {
      Slot& slot = slots[s];
      slot.f = high - s;
      for (std::size_t j = 0; j < kLanes; ++j) {
        slot.kinds[j] = sound.filters[slot.f].kind;
        if (lanes & (1 << j)) slot.fs[j] = &voices[j]->filters[slot.f];
        fs_of[s][j] = slot.fs[j];
      }
    }
    // The coefficients of the first ladder of the group, every sample's worked out ahead of the
    // steps: they hang on the cutoffs and resonances alone, so that the samples' chains of
    // tangents and divisions overlap instead of each waiting on the step before.
    std::size_t ladder_slot = kFilters;
    for (std::size_t s = 0; s < count && ladder_slot == kFilters; ++s)
      if (slots[s].kinds[0] == FilterKind::Lpac) ladder_slot = s;
    auto& ladder_ahead = scratch.ladder_ahead;
    if (ladder_slot < kFilters && (lanes & (lanes - 1))) {
      const std::size_t f = slots[ladder_slot].f;
      for (std::size_t i = 0; i < longest; ++i) {
        __m128 res[kFilters];
        settings_at(i, res, nullptr);
        FilterState::ladder_lanes(jobs[i].cutoff[f], res[f], sr, ladder_ahead[i]);
      }
    } else {
      ladder_slot = kFilters;
    }
    // So too the coefficients of the group's first two state-variable filters, which their
    // steps read in lanes (or take into their caches before a step alone).
    constexpr std::size_t kSvfAhead = LaneScratch::kSvfAhead;
    auto& svf_ahead = scratch.svf_ahead;
    std::array<std::size_t, kFilters> svf_ahead_of;
    svf_ahead_of.fill(kSvfAhead);
    if (lanes & (lanes - 1)) {
      std::size_t used = 0;
      for (std::size_t s = 0; s < count && used < kSvfAhead; ++s) {
        const FilterKind kind = slots[s].kinds[0];
        if (!svf_kind(kind)) continue;
        const std::size_t f = slots[s].f;
        for (std::size_t i = 0; i < longest; ++i) {
          __m128 res[kFilters];
          settings_at(i, res, nullptr);
          FilterState::svf_ahead(kind, jobs[i].cutoff[f], res[f], sr, svf_ahead[used][i]);
        }
        svf_ahead_of[s] = used++;
      }
    }
    // So too the rows of the group's first comb, whose steps find them where the delays glide
    // as foreseen from the delays the combs hold.
    std::size_t comb_slot = kFilters;
    for (std::size_t s = 0; s < count && comb_slot == kFilters; ++s)
      if (slots[s].kinds[0] == FilterKind::CmbPos || slots[s].kinds[0] == FilterKind::CmbNeg)
        comb_slot = s;
    auto& comb_ahead = scratch.comb_ahead;
    if (comb_slot < kFilters && (lanes & (lanes - 1))) {
      Comb* combs[kLanes] = {};
      unsigned with = 0;
      for (std::size_t j = 0; j < kLanes; ++j) {
        FilterState* const fs = slots[comb_slot].fs[j];
        if (fs && fs->comb && fs->comb->ready_for(sr)) {
          combs[j] = &*fs->comb;
          with |= 1u << j;
        }
      }
      if (with) {
        const std::size_t f = slots[comb_slot].f;
        __m128 freq[LaneScratch::kSamples];
        for (std::size_t i = 0; i < longest; ++i) freq[i] = jobs[i].cutoff[f];
        Comb::ahead_rows(combs, with, slots[comb_slot].kinds[0] == FilterKind::CmbNeg, freq,
                         longest, sr, comb_ahead.data());
      } else {
        comb_slot = kFilters;
      }
    } else {
      comb_slot = kFilters;
    }
    // The slots' drive values, kept beside their caches through the run.
    std::array<FilterState::DriveLanes, kFilters> drive_held;
    for (std::size_t s = 0; s < count; ++s)
      drive_held[s] = FilterState::drive_lanes_of(fs_of[s], unsigned(lanes));
    // What each slot's steps keep through the run.
    std::array<Settled, kFilters> settled{};
    for (std::size_t i = 0; i < longest; ++i) {
      std::array<SideBySide, kFilters> side;
      // Each filter's outputs go straight into its row, +0 where it does not run.
      float* y[kFilters];
      DriveRun* runs[kFilters];
      DriveRun::Step steps[kFilters];
      std::size_t staged = 0;
      // Each filter's lanes and settings first, so that the drive gains of every filter whose
      // drive moved take their powers together. The settings go lane by voice, each row stored
      // whole (the lanes where the filter does not run hold a job's values, and are not read).
      std::array<unsigned, kFilters> run{}, quiet{};
      alignas(16) std::array<std::array<float, kLanes>, kFilters> res, drive;
      __m128 res_of[kFilters], drive_of[kFilters];
      settings_at(i, res_of, drive_of);
      __m128i run_bits, calm_bits;
      flags_at(i, run_bits, calm_bits);
      for (std::size_t s = 0; s < count; ++s) {
        Slot& slot = slots[s];
        const std::size_t f = slot.f;
        y[s] = y_lanes[i].data() + 4 * f;
        _mm_store_ps(y[s], _mm_setzero_ps());
        // Bit f of each lane's bits to its sign.
        const __m128i to_sign = _mm_cvtsi32_si128(int(31 - f));
        const auto bits = [&](__m128i v) {
          return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(v, to_sign))));
        };
        run[s] = bits(run_bits);
        quiet[s] = bits(calm_bits) & run[s];
        _mm_store_ps(res[s].data(), res_of[f]);
        _mm_store_ps(drive[s].data(), drive_of[f]);
      }
      FilterState::drive_gains_ahead(fs_of.data(), run.data(), drive.data(), count,
                                     drive_held.data());
      for (std::size_t s = 0; s < count; ++s) {
        Slot& slot = slots[s];
        const std::size_t f = slot.f;
        if (targets & (1 << f)) jobs[i].input[f] = _mm_add_ps(jobs[i].input[f], chained_at(f, i));
        if (!run[s]) continue;
        alignas(16) float in[kLanes], cutoff[kLanes];
        _mm_store_ps(in, jobs[i].input[f]);
        _mm_store_ps(cutoff, jobs[i].cutoff[f]);
        begin_side_by_side<true>(
            slot.fs, slot.kinds, run[s], quiet[s], in, cutoff, res[s].data(), drive[s].data(), sr,
            y[s], side[s], s == ladder_slot ? &ladder_ahead[i] : nullptr,
            svf_ahead_of[s] < kSvfAhead ? &svf_ahead[svf_ahead_of[s]][i] : nullptr, &drive_held[s],
            &settled[s], s == comb_slot ? &comb_ahead[i] : nullptr);
        if (!side[s].first) continue;
        runs[staged] = &slot.drives;
        steps[staged] = side[s].drive_step();
        ++staged;
      }
      // Every slot of a group steps together: none may be left out.
      static_assert(kFilters <= DriveRun::kMostTogether);
      DriveRun::step_together(runs, steps, staged);
      for (std::size_t s = 0; s < count; ++s)
        finish_side_by_side_of(slots[s].kinds[0], slots[s].fs, side[s], y[s]);
    }
    for (std::size_t s = 0; s < count; ++s) slots[s].drives.finish();
  };

  // A state-variable filter whose settings take the character stage in every voice steps as
  // the other kinds do: in lanes it would take the scalar step anyway.
  const auto in_lanes = [&](std::size_t f) {
    const int bit_f = 1 << f;
    return (svf_filters & bit_f) &&
           !((stepping & bit_f) && SvfLanes::driven(states[f].data(), lanes));
  };
  // One filter through the run at a time, the last first, each into its row of `y_lanes`: a
  // filter that does not run in a sample gives +0 there. The filters of a group of the other
  // kinds between them step sample by sample, the later first (see `step_group`).
  int silent = 0;
  for (std::size_t f = kFilters; f-- > 0;) {
    const int bit_f = 1 << f;
    const FilterKind kind = sound.filters[f].kind;
    if (!in_lanes(f)) {
      std::size_t low = f;
      while (low > 0 && !in_lanes(low - 1)) --low;
      step_group(low, f);
      f = low;
      continue;
    }
    if (targets & bit_f)
      for (std::size_t i = 0; i < longest; ++i)
        jobs[i].input[f] = _mm_add_ps(jobs[i].input[f], chained_at(f, i));
    // The state-variable kinds step in lanes. Sample i of filter f, lane j: bit f of lane j,
    // and the field of the job of lane j.
    struct Source {
      const JobLanes* jobs;
      bool held;
      const __m128i* running_bits;
      const __m128i* calm_bits;
      __m128i to_sign;
      std::size_t f;
      int bits(const __m128i* v, std::size_t i) const {
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(v[i], to_sign)));
      }
      int run(std::size_t i) const { return bits(running_bits, i); }
      int calm(std::size_t i) const { return bits(calm_bits, i); }
      __m128 x(std::size_t i) const { return jobs[i].input[f]; }
      __m128 cutoff(std::size_t i) const { return jobs[i].cutoff[f]; }
      bool settings_held() const { return held; }
      __m128 res(std::size_t i) const { return jobs[held ? 0 : i].res[f]; }
      __m128 drive(std::size_t i) const { return jobs[held ? 0 : i].drive[f]; }
    };
    const Source src{jobs, held, running, calm, _mm_cvtsi32_si128(int(31 - f)), f};
    const auto sink = [y_lanes, f](std::size_t i, __m128 y) {
      _mm_store_ps(y_lanes[i].data() + 4 * f, y);
    };
    if (!(stepping & bit_f)) {
      SvfLanes::rest_through(kind, longest, src, sink);
      if (!SvfLanes::passes(kind)) silent |= bit_f;
      continue;
    }
    SvfLanes svf(kind, states[f].data(), lanes, sr);
    svf.run(longest, src, sink);
  }
  // The voices whose amplitude stages go side by side read their outputs from `y_lanes` alone;
  // the others' tails keep them as well.
  int tailed = 0;
  for (std::size_t j = 0; j < kLanes; ++j)
    if ((lanes & (1 << j)) && !voices[j]->plain_stage()) tailed |= 1 << j;
  if (tailed == 0) return silent;
  for (std::size_t i = 0; i < longest; ++i) {
    __m128 y[4];
    for (std::size_t f = 0; f < kFilters; ++f) y[f] = _mm_load_ps(y_lanes[i].data() + 4 * f);
    _MM_TRANSPOSE4_PS(y[0], y[1], y[2], y[3]);
    for (std::size_t j = 0; j < kLanes; ++j)
      if ((tailed & (1 << j)) && i < len[j]) _mm_storeu_ps(tails[j][i].y.data(), y[j]);
  }
  return silent;
}

void Voice::back_lanes(const Sound& sound, Voice* const* voices, TickTail* const* tails_of,
                       const std::size_t* len, int lanes, int silent,
                       const std::array<float, kFilters * kLanes>* y_lanes,
                       Stereo* const* samples_of) {
  // The tails and outputs held here: the stores of the samples would have them read again.
  const TickTail* const tails[kLanes] = {tails_of[0], tails_of[1], tails_of[2], tails_of[3]};
  Stereo* const samples[kLanes] = {samples_of[0], samples_of[1], samples_of[2], samples_of[3]};
  // Each tail's sums and stage inputs lie side by side: one load takes four of them.
  static_assert(offsetof(TickTail, wet_r) == offsetof(TickTail, wet_l) + sizeof(float) &&
                offsetof(TickTail, dry_l) == offsetof(TickTail, wet_l) + 2 * sizeof(float) &&
                offsetof(TickTail, dry_r) == offsetof(TickTail, wet_l) + 3 * sizeof(float));
  static_assert(offsetof(TickTail, p) == offsetof(TickTail, amp) + sizeof(float) &&
                offsetof(TickTail, level_gain) == offsetof(TickTail, amp) + 2 * sizeof(float) &&
                offsetof(TickTail, pan_cos) == offsetof(TickTail, amp) + 3 * sizeof(float));
  std::size_t longest = 0;
  // The samples up to `shortest` are within every lane's run.
  std::size_t shortest = LaneScratch::kSamples;
  // Without a glide the velocity is in effect on every sample, and so is the part of the gain
  // it gives: `amp_gain`'s (1 - vl + vl v) with v the velocity.
  const float vl = clampf(float(sound.vel_level) / 127.0f, 0.0f, 1.0f);
  alignas(16) float strike[kLanes] = {};
  alignas(16) int32_t ends[kLanes] = {};
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1 << j))) {
      shortest = 0;
      continue;
    }
    longest = std::max(longest, len[j]);
    shortest = std::min(shortest, len[j]);
    strike[j] = 1.0f - vl + vl * voices[j]->velocity;
    ends[j] = int32_t(len[j]);
  }
  const __m128 strike4 = _mm_load_ps(strike);
  const __m128i len4 = _mm_load_si128(reinterpret_cast<const __m128i*>(ends));
  const __m128 zero = _mm_setzero_ps();
  const __m128 share = _mm_set1_ps(0.22f);
  // From the first sample whose wet factors and heard lanes are the plan's, they stay so to the
  // end of the run (see FilterJob::planned_factors): from the last lane's first such sample on,
  // they are taken once, lane by filter.
  std::size_t planned_from = 0;
  alignas(16) float fac[2][kFilters][kLanes] = {};
  alignas(16) int32_t sounding[kLanes] = {};
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1 << j))) continue;
    std::size_t k = 0;
    while (k < len[j] && !tails[j][k].job.planned_factors) ++k;
    planned_from = std::max(planned_from, k);
    const RunPlan& plan = voices[j]->plan_;
    for (std::size_t f = 0; f < kFilters; ++f) {
      fac[0][f][j] = plan.wet_l[f];
      fac[1][f][j] = plan.wet_r[f];
    }
    sounding[j] = plan.sounding;
  }
  // The heard lanes of filter f, from the bits of each lane.
  const auto heard_of = [](__m128i heard, int f) {
    const __m128i bit = _mm_set1_epi32(1 << f);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(heard, bit), bit));
  };
  __m128 held_l[kFilters], held_r[kFilters], held_on[kFilters];
  // The filters the plan hears in some lane, but for those that give +0 throughout with finite
  // factors; the others add +0 in every lane, which leaves the sums' bits (they start at +0
  // and never become -0).
  int planned_heard = 0;
  const Consts4 k4;
  for (int f = 0; f < 4; ++f) {
    held_l[f] = _mm_load_ps(fac[0][f]);
    held_r[f] = _mm_load_ps(fac[1][f]);
    held_on[f] = heard_of(_mm_load_si128(reinterpret_cast<const __m128i*>(sounding)), f);
    const bool finite =
        _mm_movemask_ps(_mm_and_ps(finite4(held_l[f], k4), finite4(held_r[f], k4))) == 0xF;
    if (_mm_movemask_ps(held_on[f]) != 0 && !((silent & (1 << f)) && finite))
      planned_heard |= 1 << f;
  }
  const auto run = [&](std::size_t from, std::size_t to, auto planned) {
    for (std::size_t i = from; i < to; ++i) {
      // Lanes past their voice's run read a tail of the scratch as it is, and store nothing.
      const TickTail* t[kLanes] = {&tails[0][i], &tails[1][i], &tails[2][i], &tails[3][i]};
      __m128 y[4], fl[4], fr[4], on[4], stage[4];
      for (std::size_t f = 0; f < kFilters; ++f) y[f] = _mm_load_ps(y_lanes[i].data() + 4 * f);
      if constexpr (decltype(planned)::value) {
        for (int f = 0; f < 4; ++f) {
          fl[f] = held_l[f];
          fr[f] = held_r[f];
          on[f] = held_on[f];
        }
      } else {
        for (std::size_t j = 0; j < kLanes; ++j) {
          fl[j] = _mm_load_ps(t[j]->job.fac_l);
          fr[j] = _mm_load_ps(t[j]->job.fac_r);
        }
        _MM_TRANSPOSE4_PS(fl[0], fl[1], fl[2], fl[3]);
        _MM_TRANSPOSE4_PS(fr[0], fr[1], fr[2], fr[3]);
        const __m128i heard =
            _mm_setr_epi32(t[0]->job.heard, t[1]->job.heard, t[2]->job.heard, t[3]->job.heard);
        for (int f = 0; f < 4; ++f) on[f] = heard_of(heard, f);
      }
      for (std::size_t j = 0; j < kLanes; ++j) stage[j] = _mm_loadu_ps(&t[j]->amp);
      _MM_TRANSPOSE4_PS(stage[0], stage[1], stage[2], stage[3]);
      // The dry sums: the last two of each tail's four sums.
      const __m128 lr01 = _mm_unpackhi_ps(_mm_loadu_ps(&t[0]->wet_l), _mm_loadu_ps(&t[1]->wet_l));
      const __m128 lr23 = _mm_unpackhi_ps(_mm_loadu_ps(&t[2]->wet_l), _mm_loadu_ps(&t[3]->wet_l));
      const __m128 dry_l = _mm_movelh_ps(lr01, lr23);
      const __m128 dry_r = _mm_movehl_ps(lr23, lr01);
      const __m128 sn = _mm_setr_ps(t[0]->pan_sin, t[1]->pan_sin, t[2]->pan_sin, t[3]->pan_sin);
      // `wet_sums` by lane: filter by filter from the +0 the control steps of an unchained sound
      // leave, a filter not heard adding +0.
      __m128 wet_l = zero;
      __m128 wet_r = zero;
      const int heard = decltype(planned)::value ? planned_heard : 0xF;
      for (int f = 0; f < 4; ++f) {
        if (!(heard & (1 << f))) continue;
        wet_l = _mm_add_ps(wet_l, _mm_and_ps(on[f], _mm_mul_ps(fl[f], y[f])));
        wet_r = _mm_add_ps(wet_r, _mm_and_ps(on[f], _mm_mul_ps(fr[f], y[f])));
      }
      // `tick_back` by lane: the pan law on the mixed sums, then the gain.
      const __m128 l0 = _mm_add_ps(wet_l, dry_l);
      const __m128 r0 = _mm_add_ps(wet_r, dry_r);
      const __m128 amp = stage[0];
      const __m128 p = stage[1];
      const __m128 level = stage[2];
      const __m128 cs = stage[3];
      const __m128 right = _mm_cmpgt_ps(p, zero);
      const __m128 l =
          lanes_detail::blend(right, _mm_mul_ps(l0, cs), _mm_add_ps(l0, _mm_mul_ps(r0, sn)));
      const __m128 r =
          lanes_detail::blend(right, _mm_add_ps(r0, _mm_mul_ps(l0, sn)), _mm_mul_ps(r0, cs));
      const __m128 gain = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(strike4, amp), level), share);
      const __m128 out_l = _mm_mul_ps(l, gain);
      const __m128 out_r = _mm_mul_ps(r, gain);
      const __m128 lo = _mm_unpacklo_ps(out_l, out_r);
      const __m128 hi = _mm_unpackhi_ps(out_l, out_r);
      const int within =
          i < shortest
              ? 0xF
              : _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(len4, _mm_set1_epi32(int(i)))));
      if (within & 1) _mm_storel_pi(reinterpret_cast<__m64*>(samples[0][i].data()), lo);
      if (within & 2) _mm_storeh_pi(reinterpret_cast<__m64*>(samples[1][i].data()), lo);
      if (within & 4) _mm_storel_pi(reinterpret_cast<__m64*>(samples[2][i].data()), hi);
      if (within & 8) _mm_storeh_pi(reinterpret_cast<__m64*>(samples[3][i].data()), hi);
    }
  };
  run(0, planned_from, std::false_type{});
  run(planned_from, longest, std::true_type{});
  // What the last `tick_back` of each run leaves in its voice.
  for (std::size_t j = 0; j < kLanes; ++j) {
    if (!(lanes & (1 << j)) || len[j] == 0) continue;
    Voice& v = *voices[j];
    const TickTail& last = tails[j][len[j] - 1];
    for (std::size_t f = 0; f < kFilters; ++f) v.filter_out[f] = y_lanes[len[j] - 1][4 * f + j];
    v.level_gain_ = last.level_gain;
    v.pan_cos_ = last.pan_cos;
    v.pan_sin_ = last.pan_sin;
    v.strike_level = v.velocity;
    v.pre_fade = samples[j][len[j] - 1];
    v.out = v.pre_fade;
    v.sounded = true;
  }
}

void Voice::tick_run_lanes(LaneScratch& scratch, Voice* const* voices, std::size_t count,
                           const Sound& sound, const ModInputs& inputs,
                           std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                           const float* mpe_pressure, const ActiveSlots& slots, std::size_t n,
                           Stereo* const* samples, std::size_t* taken) {
  count = std::min(count, kLanes);
  n = std::min(n, LaneScratch::kSamples);
  std::size_t len[kLanes] = {};
  FrontStop stop[kLanes] = {};
  TickTail* tails[kLanes];
  int lanes = 0;
  // The control steps of each voice over the run, up to its filters.
  for (std::size_t j = 0; j < kLanes; ++j) {
    tails[j] = scratch.tails[j].data();
    if (j >= count) continue;
    Voice& v = *voices[j];
    std::size_t m = v.active ? n : 0;
    // A steal fade ends the voice with its last sample.
    if (v.fade_left > 0 && v.fade_left < m) m = v.fade_left;
    len[j] = v.front_run(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure[j], slots, m,
                         tails[j], stop[j]);
    if (len[j] > 0) lanes |= 1 << j;
  }
  pay_owed_waves(voices, count, sound, sr);
  take_owed_sines(voices, count);
  // With chains that all run late, every voice's tick left its filter steps in the scratch.
  const int silent = run_filter_lanes(sound, voices, tails, len, lanes, sr, scratch);
  // The wet sums and the amplitude stage, side by side for the voices whose stage only scales
  // and pans, then what ended the voice's run.
  int plain = 0;
  for (std::size_t j = 0; j < count; ++j)
    if (len[j] > 0 && voices[j]->plain_stage()) plain |= 1 << j;
  if (plain != 0)
    back_lanes(sound, voices, tails, len, plain, silent, scratch.y_lanes.data(), samples);
  for (std::size_t j = 0; j < count; ++j) {
    Voice& v = *voices[j];
    std::size_t k = (plain & (1 << j)) ? len[j] : 0;
    for (; k < len[j]; ++k) {
      TickTail& t = tails[j][k];
      wet_sums(t.job, t.y, t.wet_l, t.wet_r);
      samples[j][k] = v.tick_back(sound, t);
    }
    if (stop[j] == FrontStop::kEnded) {
      // Its end comes after the samples before it, as in its own run.
      v.end_here();
      samples[j][k++] = {0.0f, 0.0f};
      taken[j] = k;
      continue;
    }
    if (stop[j] == FrontStop::kPending) {
      // The sample whose chained inputs were still to come, as its own tick ends it.
      samples[j][k] = v.tick_rest(sound, tails[j][k], sr);
      ++k;
    }
    if (stop[j] != FrontStop::kRan)
      k += v.tick_run(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure[j], slots, n - k,
                      samples[j] + k);
    taken[j] = k;
  }
}

}  // namespace dobrix
