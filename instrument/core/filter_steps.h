#pragma once

// Steps of up to four filters taken together, their character stages side by side.

#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#include "instrument/core/drive_lanes.h"
#include "instrument/core/filter.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

// `step_filters_side_by_side` taken apart around its character stages, so that the stages of
// several such steps can run together: `begin_side_by_side` takes the steps up to the stages (the
// results of the lanes without one in `y`), the caller runs the stages' calls (`calls` on the lanes
// `first`, then with `y2` on the lanes `second`, into `c1` and `c2`: `drive_step` gives them as
// `DriveRun::step_together` takes them), and `finish_side_by_side` gives the rest of `y`. With
// `ahead`, the ladders' coefficients of these cutoffs and resonances (see
// `FilterState::begin_ladders`); with `svf_ahead`, the state-variable ones (see
// `FilterState::begin_svfs`); with `drives`, the lanes' drive values as their caches hold them
// (see `FilterState::DriveLanes`); with `settled`, what the caller keeps for the slot through a run
// (see `Settled`); with `comb_ahead`, the comb row of the sample worked out ahead (see
// `Comb::Ahead`).
struct SideBySide {
  std::array<FilterState::Pending, 4> p;
  std::array<DriveCall, 4> calls;
  unsigned first = 0;
  unsigned second = 0;
  std::array<float, 4> y2{};
  std::array<float, 4> c1{};
  std::array<float, 4> c2{};

  DriveRun::Step drive_step() { return {&calls, first, &c1, second, &y2, &c2}; }
};

// What a caller keeps for the filters of one slot through a run of one kind at one rate, from a
// value-initialised start: the lanes whose filter has been found of the kind in effect (and, for
// a comb, ready for the rate), which nothing in the run undoes, so that those lanes skip the
// checks; and for a comb kind, what the steps read of those lanes' combs (see `Comb::Held`), taken
// again as lanes settle.
struct Settled {
  unsigned lanes = 0;
  Comb::Held combs;
};

template <bool kOneKind = false>
[[gnu::always_inline]] inline void begin_side_by_side(
    FilterState* const* fs, const FilterKind* k, unsigned run, unsigned calm, const float* in,
    const float* cutoff, const float* res, const float* drive, float sr, float* y, SideBySide& s,
    const FilterState::LadderLanes* ahead = nullptr,
    const FilterState::SvfAhead* svf_ahead = nullptr,
    const FilterState::DriveLanes* drives = nullptr, Settled* settled = nullptr,
    const Comb::Ahead* comb_ahead = nullptr) {
  std::array<FilterState::Pending, 4>& p = s.p;
  // The lanes whose steps up to the stages go four at a time, their calls written straight into
  // `s`.
  unsigned batched = 0;
  unsigned staged = 0;
  if constexpr (kOneKind) {
    const FilterState::CallsOut out{&s.calls, &s.y2, drives};
    const FilterKind kind = k[0];
    const unsigned known = settled ? settled->lanes & run : 0;
    if (kind == FilterKind::Lpac || kind == FilterKind::CmbPos || kind == FilterKind::CmbNeg) {
      unsigned same = known;
      for (unsigned each = run & ~known; each; each &= each - 1) {
        const int j = std::countr_zero(each);
        if (fs[j]->kind == kind) same |= 1u << j;
      }
      if (kind == FilterKind::Lpac) {
        if (settled) settled->lanes |= same;
        if (same & (same - 1)) {
          batched = same;
          staged = FilterState::begin_ladders(fs, batched, in, cutoff, res, drive, sr, p.data(),
                                              ahead, &out);
        }
      } else if (same & (same - 1)) {
        unsigned ready = known;
        for (unsigned each = same & ~known; each; each &= each - 1) {
          const int j = std::countr_zero(each);
          if (fs[j]->comb && fs[j]->comb->ready_for(sr)) ready |= 1u << j;
        }
        if (settled) {
          settled->lanes |= ready;
          if (settled->lanes != settled->combs.lanes) {
            Comb* combs[4] = {};
            for (unsigned each = settled->lanes; each; each &= each - 1) {
              const int j = std::countr_zero(each);
              combs[j] = &*fs[j]->comb;
            }
            Comb::hold(combs, settled->lanes, settled->combs);
          }
        }
        if (ready & (ready - 1)) {
          batched = ready;
          staged = FilterState::begin_combs(fs, ready, kind, in, cutoff, res, drive, sr, p.data(),
                                            &out, settled ? &settled->combs : nullptr,
                                            comb_ahead);
        }
      }
    } else if (svf_kind(kind)) {
      // With their coefficients worked out ahead, two filters or more of the kind in effect step
      // four lanes at a time; the others take them into their caches.
      if (svf_ahead) {
        unsigned lane_steps = 0;
        for (std::size_t j = 0; j < 4; ++j) {
          if (!(run & (1u << j))) continue;
          if (!(known & (1u << j))) {
            if (fs[j]->kind != kind) continue;
            if (settled) settled->lanes |= 1u << j;
          }
          if (fs[j]->resting(kind) && ((calm & (1u << j)) || in[j] == 0.0f)) continue;
          lane_steps |= 1u << j;
        }
        if (lane_steps & (lane_steps - 1)) {
          batched = lane_steps;
          staged = FilterState::begin_svfs(fs, batched, kind, in, cutoff, drive, sr, p.data(),
                                           *svf_ahead, &out);
        }
        for (unsigned each = run & ~batched; each; each &= each - 1) {
          const int j = std::countr_zero(each);
          fs[j]->prime_svf(kind, *svf_ahead, std::size_t(j), sr);
        }
      }
      // The settings that the steps below would work out first, side by side.
      unsigned due = 0;
      for (unsigned each = run & ~batched; each; each &= each - 1) {
        const int j = std::countr_zero(each);
        if ((calm & (1u << j)) && fs[j]->resting(kind)) continue;
        if (fs[j]->svf_settings_due(kind, res[j], drive[j])) due |= 1u << j;
      }
      if (due & (due - 1)) FilterState::svf_settings_lanes(fs, due, kind, res, drive);
    }
    s.first = staged;
    if (oversampled(kind)) s.second = staged;
  }
  // The batched lanes without a stage have their results; the others take their steps one by one.
  for (unsigned done = batched & ~staged; done; done &= done - 1) {
    const int j = std::countr_zero(done);
    y[j] = p[j].y1;
  }
  const unsigned alone = run & ~batched;
  for (std::size_t i = 0, each = alone; i < 4; ++i) {
    // Of one kind, the lanes are mostly batched: only those left take a turn. A voice's own
    // filters take theirs in order, each index a constant.
    std::size_t j = i;
    if constexpr (kOneKind) {
      if (!each) break;
      j = std::size_t(std::countr_zero(each));
      each &= each - 1;
    } else if (!(alone & (1u << j))) {
      continue;
    }
    FilterState& f = *fs[j];
    bool stage;
    if ((calm & (1u << j)) && f.resting(k[j])) {
      y[j] = FilterState::rest_output(k[j], in[j]);
      continue;
    } else {
      stage = f.begin_cached(k[j], in[j], cutoff[j], res[j], drive[j], sr, p[j]);
    }
    if (!stage) {
      y[j] = p[j].y1;
      continue;
    }
    s.calls[j] = {&f.drive_state, p[j].y1,   p[j].xd, p[j].n, k[j],
                  p[j].cutoff,    p[j].rate, &f.seed, false};
    s.first |= 1u << j;
    if (p[j].twice) {
      s.second |= 1u << j;
      s.y2[j] = p[j].y2;
    }
  }
}

[[gnu::always_inline]] inline void finish_side_by_side(FilterState* const* fs, const SideBySide& s,
                                                       float* y) {
  for (std::size_t j = 0; j < 4; ++j)
    if (s.first & (1u << j)) y[j] = fs[j]->finish(s.p[j], s.c1[j], s.c2[j]);
}

// `finish_side_by_side` of filters all of kind `k`, with `y` four floats aligned for a store: each
// lane `finish`'s operations, four lanes at a time (where a lane's result is not finite, each lane
// takes `finish` itself).
[[gnu::always_inline]] inline void finish_side_by_side_of(FilterKind k, FilterState* const* fs,
                                                          const SideBySide& s, float* y) {
  if (!s.first) return;
  __m128 v = _mm_loadu_ps(s.c1.data());
  if (oversampled(k)) v = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(v, _mm_loadu_ps(s.c2.data())));
  // |v| < inf: false for an infinity or a NaN.
  const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v),
                                     _mm_set1_ps(std::numeric_limits<float>::infinity()));
  if ((unsigned(_mm_movemask_ps(finite)) & s.first) != s.first) {
    finish_side_by_side(fs, s, y);
    return;
  }
  const float limit = filter_limit(k);
  const __m128 out = clamp4(v, _mm_set1_ps(-limit), _mm_set1_ps(limit));
  if (s.first == 0xFu) {
    _mm_store_ps(y, out);
    return;
  }
  // Lane by lane: the others may hold values just stored one by one, which a wide read of the
  // row would wait for.
  if (s.first & 1u) _mm_store_ss(y, out);
  if (s.first & 2u) _mm_store_ss(y + 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
  if (s.first & 4u) _mm_store_ss(y + 2, _mm_movehl_ps(out, out));
  if (s.first & 8u) _mm_store_ss(y + 3, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The steps of the filters `*fs[j]` of kind `k[j]` for the lanes j of `run`, none of whose
// inputs waits on another's output: each gives `y[j]` and its state as
// `fs[j]->step_or_rest(k[j], bit j of calm, in[j], cutoff[j], res[j], drive[j], sr)` does, except
// that the character stages of all of them run side by side, one filter per lane, after their
// kernels (those of an oversampled kind's second step in the same call). With `kOneKind` (the
// filters of one slot in four voices: every k[j] is k[0]), two ladders or more take their kernels
// four lanes at a time, two combs ready for the rate or more take their steps so, and two
// state-variable filters or more whose settings moved work them out so, and `y` is four floats
// aligned for a store; a voice's own four filters, mostly of four kinds, skip the search.
template <bool kOneKind = false>
[[gnu::always_inline]] inline void step_filters_side_by_side(
    FilterState* const* fs, const FilterKind* k, unsigned run, unsigned calm, const float* in,
    const float* cutoff, const float* res, const float* drive, float sr, float* y) {
  SideBySide s;
  begin_side_by_side<kOneKind>(fs, k, run, calm, in, cutoff, res, drive, sr, y, s);
  if (!s.first) return;
  drive_lanes(s.calls, s.first, s.c1, s.second, &s.y2, &s.c2);
  if constexpr (kOneKind)
    finish_side_by_side_of(k[0], fs, s, y);
  else
    finish_side_by_side(fs, s, y);
}

}  // namespace dobrix
