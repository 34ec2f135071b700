// The engine's side of the editor read-out: one copy of the display values per block, each made
// safe to draw (clamped; 0 for a value that is not a number).

#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"
#include "instrument/core/viz.h"

namespace dobrix {

namespace {

// Clamped into lo..hi; 0 when not finite.
float shown_value(float x, float lo, float hi) {
  return std::isfinite(x) ? clampf(x, lo, hi) : 0.0f;
}

// Clamped into lo..hi; an infinity takes its bound, not a number gives 0.
float bounded(float x, float lo, float hi) { return std::isnan(x) ? 0.0f : clampf(x, lo, hi); }

}  // namespace

void Engine::publish(Viz& viz, const Patch&) const { publish(viz); }

void Engine::publish(Viz& viz) const {
  constexpr auto relaxed = std::memory_order_relaxed;
  Viz::Cells& c = viz.cells;
  uint32_t voices = 0;
  for (std::size_t s = 0; s < kSounds; ++s) {
    for (std::size_t l = 0; l < kLfos; ++l) {
      c.lfo[s][l].store(lfo_phase[s][l]);
      c.lfo_level[s][l].store(bounded(lfo_output[s][l], -1.0f, 1.0f));
      const float hz = lfo_hz[s][l];
      c.lfo_hz[s][l].store(std::isfinite(hz) ? maxf(hz, 0.0f) : 0.0f);
      c.lfo_origin[s][l].store(shown_value(lfo_origin[s][l], -1.0f, 1.0f));
      c.lfo_hold[s][l].store(shown_value(lfo_hold[s][l], -1.0f, 1.0f));
    }
    bool any = false;
    for (int k = 0; k < kSlotsPerSound; ++k) {
      const Voice& v = slot(int(s), k);
      any = any || v.active;
      voices += v.active ? 1u : 0u;
      c.voice_amp[s][std::size_t(k)].store(v.active ? v.amp_env.level : 0.0f);
      c.voice_age[s][std::size_t(k)].store(v.active ? v.stamp : 0u, relaxed);
    }
    for (std::size_t e = 0; e < kEnvs; ++e)
      c.env[s][e].store(any ? bounded(env_level[s][e], 0.0f, 1.0f) : 0.0f);
    c.sound_peak[s][0].store(sound_peak[s][0]);
    c.sound_peak[s][1].store(sound_peak[s][1]);
    c.midi_ms[s].store(trigger_ms[s], relaxed);
  }

  c.channel_pressure.store(bounded(channel_pressure_value, 0.0f, 1.0f));
  c.last_poly_note.store(last_poly_note, relaxed);
  for (std::size_t n = 0; n < kNotes; ++n) {
    c.poly[n].store(bounded(poly_pressure[n], 0.0f, 1.0f));
    c.poly_stamp[n].store(poly_stamp[n], relaxed);
    const uint8_t ch = mpe.note_channel[n];
    c.mpe_pressure[n].store(ch < kChannels ? bounded(mpe.pressure_of(ch), 0.0f, 1.0f) : 0.0f);
  }
  c.bpm.store(tempo);
  c.midi.store(0, relaxed);
  c.voices.store(voices, relaxed);
  c.master_peak[0].store(master_peak[0]);
  c.master_peak[1].store(master_peak[1]);
  c.lfo_ms.store(Viz::now_ms(), relaxed);
}

}  // namespace dobrix
