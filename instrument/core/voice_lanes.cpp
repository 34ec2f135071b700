// Voices of one sound side by side: over a run, each voice takes its control steps up to its
// filters, then the filters of the same slot step for all voices at once, one voice per SSE
// lane, then each voice takes its amplitude stage. A voice's control steps read nothing its
// filter steps or amplitude stage write (but for a steal fade's end, known from its start), so
// every voice does its own tick's steps with the same inputs in their order, whatever its lane.

#include <algorithm>

#include "instrument/core/filter_lanes.h"
#include "instrument/core/voice.h"

namespace dobrix {

void Voice::run_filter_lanes(const Sound& sound, Voice* const* voices, TickTail* const* tails,
                             const std::size_t* len, int lanes, float sr) {
  std::size_t longest = 0;
  for (std::size_t j = 0; j < kLanes; ++j)
    if (lanes & (1 << j)) longest = std::max(longest, len[j]);
  for (std::size_t f = 0; f < kFilters; ++f) {
    const FilterKind kind = sound.filters[f].kind;
    const int bit_f = 1 << f;
    if (!svf_kind(kind)) {
      // The other kinds carry state of their own: each voice takes its steps in turn.
      for (std::size_t j = 0; j < kLanes; ++j) {
        if (!(lanes & (1 << j))) continue;
        FilterState& fs = voices[j]->filters[f];
        for (std::size_t i = 0; i < len[j]; ++i) {
          TickTail& t = tails[j][i];
          if (!(t.job.running & bit_f)) continue;
          t.y[f] = fs.step_or_rest(kind, t.job.calm & bit_f, t.job.input[f], t.job.cutoff[f],
                                   t.job.res[f], t.job.drive[f], sr);
        }
      }
      continue;
    }
    FilterState* fs[kLanes] = {};
    for (std::size_t j = 0; j < kLanes; ++j)
      if (lanes & (1 << j)) fs[j] = &voices[j]->filters[f];
    SvfLanes svf(kind, fs, lanes, sr);
    // Lanes past their voice's run read its scratch as it is and neither run nor keep a result.
    TickTail* const t0 = tails[0];
    TickTail* const t1 = tails[1];
    TickTail* const t2 = tails[2];
    TickTail* const t3 = tails[3];
    for (std::size_t i = 0; i < longest; ++i) {
      int run = 0;
      int calm = 0;
      for (std::size_t j = 0; j < kLanes; ++j) {
        if (!(lanes & (1 << j)) || i >= len[j]) continue;
        const FilterJob& job = tails[j][i].job;
        run |= ((job.running >> f) & 1) << j;
        calm |= ((job.calm >> f) & 1) << j;
      }
      if (run == 0) continue;
      const FilterJob& j0 = t0[i].job;
      const FilterJob& j1 = t1[i].job;
      const FilterJob& j2 = t2[i].job;
      const FilterJob& j3 = t3[i].job;
      const __m128 y =
          svf.step(run, calm, _mm_setr_ps(j0.input[f], j1.input[f], j2.input[f], j3.input[f]),
                   _mm_setr_ps(j0.cutoff[f], j1.cutoff[f], j2.cutoff[f], j3.cutoff[f]),
                   _mm_setr_ps(j0.res[f], j1.res[f], j2.res[f], j3.res[f]),
                   _mm_setr_ps(j0.drive[f], j1.drive[f], j2.drive[f], j3.drive[f]));
      alignas(16) float ys[kLanes];
      _mm_store_ps(ys, y);
      for (std::size_t j = 0; j < kLanes; ++j)
        if (run & (1 << j)) tails[j][i].y[f] = ys[j];
    }
    svf.finish();
  }
}

void Voice::tick_run_lanes(LaneScratch& scratch, Voice* const* voices, std::size_t count,
                           const Sound& sound, const ModInputs& inputs,
                           std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                           const float* mpe_pressure, const ActiveSlots& slots, std::size_t n,
                           Stereo* const* samples, std::size_t* taken) {
  count = std::min(count, kLanes);
  n = std::min(n, LaneScratch::kSamples);
  enum : uint8_t { kRan, kEnded, kPlanned };
  std::size_t len[kLanes] = {};
  uint8_t stop[kLanes] = {};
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
    std::size_t i = 0;
    uint8_t why = kRan;
    for (; i < m; ++i) {
      if (v.plan_.parts & RunPlan::kWhole) {
        why = kPlanned;
        break;
      }
      if (!v.tick_front(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure[j], &slots,
                        tails[j][i])) {
        why = kEnded;
        break;
      }
    }
    len[j] = i;
    stop[j] = why;
    if (i > 0) lanes |= 1 << j;
  }
  // Without chains every voice's tick left its filter steps in the scratch.
  run_filter_lanes(sound, voices, tails, len, lanes, sr);
  // The wet sums and the amplitude stage, then what ended the voice's run.
  for (std::size_t j = 0; j < count; ++j) {
    Voice& v = *voices[j];
    std::size_t k = 0;
    for (; k < len[j]; ++k) {
      TickTail& t = tails[j][k];
      wet_sums(t.job, t.y, t.wet_l, t.wet_r);
      samples[j][k] = v.tick_back(sound, t);
    }
    if (stop[j] == kEnded) {
      samples[j][k++] = {0.0f, 0.0f};
    } else if (stop[j] == kPlanned) {
      k += v.tick_run(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure[j], slots, n - k,
                      samples[j] + k);
    }
    taken[j] = k;
  }
}

}  // namespace dobrix
