// The LFO display of the sound the editor shows. While a voice of it plays, the display copies
// the newest voice's LFOs; when the last voice ends, free-running display LFOs take over from
// where that voice stopped and move in 10 ms steps, so the editor's LFO view never jumps or
// freezes between notes.

#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/value_maps.h"

namespace dobrix {

namespace {

constexpr float kStepSeconds = 0.01f;
constexpr int kMaxStepsPerSubBlock = 20;
constexpr float kMaxPhaseStep = 0.99f;
constexpr int kHumaniseDraws = 8;

}  // namespace

float Engine::lfo_rate_hz(const Lfo& lfo, float offset) const {
  if (lfo.sync) {
    const float bps = (std::isfinite(tempo) && tempo > 1.0f) ? tempo / 60.0f : 2.0f;
    return bps / division_quarters(lfo.division);
  }
  return rate_hz(clampf(float(lfo.rate) + offset, 0.0f, 127.0f));
}

void Engine::show_lfos(int s, const std::array<LfoState, kLfos>& lfos,
                       const std::array<float, kLfos>& hz) {
  for (std::size_t l = 0; l < kLfos; ++l) {
    lfo_phase[std::size_t(s)][l] = lfos[l].phase;
    lfo_output[std::size_t(s)][l] = lfos[l].output;
    lfo_origin[std::size_t(s)][l] = lfos[l].origin;
    lfo_hold[std::size_t(s)][l] = lfos[l].hold;
    lfo_hz[std::size_t(s)][l] = hz[l];
  }
}

void Engine::lfo_display(const Patch& kit, std::size_t len) {
  if (!shown) return;
  const int s = *shown;
  const Sound& sound = kit.sounds[std::size_t(s)];

  int newest = -1;
  for (int k = 0; k < kSlotsPerSound; ++k) {
    const Voice& v = slot(s, k);
    if (v.active && (newest < 0 || v.stamp >= slot(s, newest).stamp)) newest = k;
  }

  if (newest >= 0) {
    // A voice plays: show it, and keep a copy for the next voice and the hand-over.
    const Voice& v = slot(s, newest);
    snapshot_lfos = v.lfos;
    std::array<float, kLfos> hz{};
    for (std::size_t l = 0; l < kLfos; ++l) {
      snapshot_offsets[l] = {v.lfo_rate_off[l], v.lfo_humanise_off[l], v.lfo_depth_off[l]};
      hz[l] = lfo_rate_hz(sound.lfo[l], v.lfo_rate_off[l]);
    }
    snapshot_valid = true;
    snapshot_slot = uint8_t(newest);
    show_lfos(s, v.lfos, hz);
    return;
  }

  if (snapshot_valid) {
    // The last voice ended in this sub-block: continue from where its LFOs stopped.
    const Voice& v = slot(s, snapshot_slot);
    display_lfos = v.lfos;
    for (std::size_t l = 0; l < kLfos; ++l)
      display_offsets.lfo[l] = {v.lfo_rate_off[l], v.lfo_humanise_off[l], v.lfo_depth_off[l]};
    snapshot_valid = false;
    display_owner = uint8_t(s);
    display_acc = 0.0f;
  } else if (display_owner == s) {
    display_acc += float(len);
    const float step = maxf(kStepSeconds * sample_rate, 1.0f);
    for (int i = 0; i < kMaxStepsPerSubBlock && display_acc >= step; ++i) {
      display_acc -= step;
      display_step(sound);
    }
  } else {
    // Shown for the first time since the last change: start from random phases.
    for (LfoState& st : display_lfos) {
      st.start_random();
    }
    display_offsets = {};
    display_hz = {};
    display_owner = uint8_t(s);
    display_acc = 0.0f;
  }
  show_lfos(s, display_lfos, display_hz);
}

void Engine::display_step(const Sound& sound) {
  std::array<float, kLfos> value{};
  for (std::size_t l = 0; l < kLfos; ++l) {
    const Lfo& lfo = sound.lfo[l];
    LfoState& st = display_lfos[l];
    const LfoOffsets& off = display_offsets.lfo[l];

    const float h = clampf(float(lfo.humanise) + off.humanise, 0.0f, 127.0f);
    float m = 1.0f;
    if (h > 0.0f) {
      for (int i = 0; i < kHumaniseDraws; ++i)
        st.drift = clampf(st.drift + (2.0f * st.seed.next_u() - 1.0f) * 0.01f, -1.0f, 1.0f);
      m = 1.0f + (h / 127.0f) * st.drift * 0.2f;
    }

    const float hz = lfo_rate_hz(lfo, off.rate) * m;
    display_hz[l] = hz;
    const float inc = clampf(hz * kStepSeconds, -kMaxPhaseStep, kMaxPhaseStep);
    const float old = st.phase;
    float p = old + inc;
    p -= std::trunc(p);
    if (p < 0.0f) p += 1.0f;
    if (p >= 1.0f) p = 0.0f;  // a tiny negative phase plus 1 rounds up to 1
    st.phase = p;

    if ((inc > 0.0f && p < old) || (inc < 0.0f && p > old) || st.fresh) {
      st.origin = st.glide;
      st.hold = st.seed.next_bipolar();
      st.fresh = false;
    }

    // Unlike a voice's LFO, the display shows the phase after the step.
    float v = 0.0f;
    switch (lfo.shape) {
      case LfoShape::Sin:
        v = emath::sin(kTwoPi * p);
        break;
      case LfoShape::Sqr:
        v = p < 0.5f ? 1.0f : -1.0f;
        break;
      case LfoShape::Ramp:
        v = 1.0f - 2.0f * p;
        break;
      case LfoShape::Saw:
        v = 2.0f * p - 1.0f;
        break;
      case LfoShape::Tri:
        v = 1.0f - 4.0f * std::fabs(p - 0.5f);
        break;
      case LfoShape::Sh:
        v = st.hold;
        break;
      case LfoShape::Sg:
        st.glide = sample_glide(p, st.origin, st.hold);
        v = st.glide;
        break;
    }
    st.output = clampf(v, -1.0f, 1.0f);
    value[l] = st.output * clampf(1.0f + off.depth, 0.0f, 4.0f);
  }

  // The offsets that LFO-driven slots give the display LFOs; they act from the next step.
  ModAccum acc;
  SlotAmounts amounts{};
  for (std::size_t k = 0; k < kModSlots; ++k) {
    const ModSlot& slot_k = sound.mods[k];
    if (slot_k.source.kind != ModSourceKind::Lfo || slot_k.dest.kind == ModDestKind::Off) continue;
    if (slot_k.dest.kind == ModDestKind::ModAmount && slot_k.dest.index == k) continue;
    const std::size_t i = slot_k.source.index;
    const float x = i < kLfos ? value[i] : 0.0f;
    const float amount =
        clampf(float(slot_k.amount) + display_offsets.amount[k], -127.0f, 127.0f) / 127.0f;
    apply_dest(acc, amounts, slot_k.dest, false, x * amount);
  }
  for (std::size_t l = 0; l < kLfos; ++l)
    display_offsets.lfo[l] = {acc.lfo_rate[l], acc.lfo_humanise[l], acc.lfo_depth[l]};
  display_offsets.amount = amounts;
}

}  // namespace dobrix
