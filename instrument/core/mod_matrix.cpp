#include "instrument/core/mod_matrix.h"

#include <algorithm>
#include <cstring>

#include "instrument/core/dsp_util.h"

namespace dobrix {

namespace {

float at_or_zero(std::span<const float> values, std::size_t i) {
  return i < values.size() ? values[i] : 0.0f;
}

}  // namespace

void apply_dest(ModAccum& acc, SlotAmounts& amounts, ModDest dest, bool from_envelope,
                float value) {
  const std::size_t i = dest.index;
  const std::size_t bank = from_envelope ? 1 : 0;
  switch (dest.kind) {
    case ModDestKind::Off:
      break;
    case ModDestKind::OscPitch:
      if (i < kOscs) acc.pitch[i] += value * 24.0f;
      break;
    case ModDestKind::OscShape:
      if (i < kOscs) acc.shape[i] += value * 64.0f;
      break;
    case ModDestKind::FmAmount:
      if (i < kOscs && dest.sub < kFmSlots) acc.fm[i][dest.sub] += value * 127.0f;
      break;
    case ModDestKind::MixerSend:
      if (i < kOscs && dest.sub < kFilters) acc.send[bank][i][dest.sub] += value * 127.0f;
      break;
    case ModDestKind::MixerDry:
      if (i < kOscs) acc.dry[bank][i] += value * 127.0f;
      break;
    case ModDestKind::MixerPan:
      if (i < kOscs) acc.pan[i] += value * 63.0f;
      break;
    case ModDestKind::FilterFreq:
      if (i < kFilters) acc.cutoff[i] += value * 4.0f;
      break;
    case ModDestKind::FilterRes:
      if (i < kFilters) acc.res[i] += value * 64.0f;
      break;
    case ModDestKind::FilterDrive:
      if (i < kFilters) acc.drive[i] += value * 64.0f;
      break;
    case ModDestKind::FilterGain:
      if (i < kFilters) acc.gain[i] += value * 64.0f;
      break;
    case ModDestKind::FilterPan:
      if (i < kFilters) acc.filter_pan[i] += value * 63.0f;
      break;
    case ModDestKind::LfoRate:
      if (i < kLfos) acc.lfo_rate[i] += value * 64.0f;
      break;
    case ModDestKind::LfoHumanise:
      if (i < kLfos) acc.lfo_humanise[i] += value * 64.0f;
      break;
    case ModDestKind::LfoDepth:
      if (i < kLfos) acc.lfo_depth[i] += value;
      break;
    case ModDestKind::EnvAttack:
      if (i < kEnvs) acc.env_attack[i] += value * 64.0f;
      break;
    case ModDestKind::EnvDecay:
      if (i < kEnvs) acc.env_decay[i] += value * 64.0f;
      break;
    case ModDestKind::EnvSustain:
      if (i < kEnvs) acc.env_sustain[i] += value * 64.0f;
      break;
    case ModDestKind::EnvRelease:
      if (i < kEnvs) acc.env_release[i] += value * 64.0f;
      break;
    case ModDestKind::AmpAttack:
      acc.amp_attack += value * 64.0f;
      break;
    case ModDestKind::AmpDecay:
      acc.amp_decay += value * 64.0f;
      break;
    case ModDestKind::AmpSustain:
      acc.amp_sustain += value * 64.0f;
      break;
    case ModDestKind::AmpRelease:
      acc.amp_release += value * 64.0f;
      break;
    case ModDestKind::AmpLevel:
      acc.amp_level += value * 127.0f;
      break;
    case ModDestKind::AmpPan:
      acc.amp_pan += value * 63.0f;
      break;
    case ModDestKind::ModAmount:
      if (i < kModSlots) amounts[i] += value * 127.0f;
      break;
  }
}

float* dest_field(ModAccum& acc, SlotAmounts& amounts, ModDest dest, bool from_envelope) {
  const std::size_t i = dest.index;
  const std::size_t bank = from_envelope ? 1 : 0;
  switch (dest.kind) {
    case ModDestKind::Off:
      return nullptr;
    case ModDestKind::OscPitch:
      return i < kOscs ? &acc.pitch[i] : nullptr;
    case ModDestKind::OscShape:
      return i < kOscs ? &acc.shape[i] : nullptr;
    case ModDestKind::FmAmount:
      return i < kOscs && dest.sub < kFmSlots ? &acc.fm[i][dest.sub] : nullptr;
    case ModDestKind::MixerSend:
      return i < kOscs && dest.sub < kFilters ? &acc.send[bank][i][dest.sub] : nullptr;
    case ModDestKind::MixerDry:
      return i < kOscs ? &acc.dry[bank][i] : nullptr;
    case ModDestKind::MixerPan:
      return i < kOscs ? &acc.pan[i] : nullptr;
    case ModDestKind::FilterFreq:
      return i < kFilters ? &acc.cutoff[i] : nullptr;
    case ModDestKind::FilterRes:
      return i < kFilters ? &acc.res[i] : nullptr;
    case ModDestKind::FilterDrive:
      return i < kFilters ? &acc.drive[i] : nullptr;
    case ModDestKind::FilterGain:
      return i < kFilters ? &acc.gain[i] : nullptr;
    case ModDestKind::FilterPan:
      return i < kFilters ? &acc.filter_pan[i] : nullptr;
    case ModDestKind::LfoRate:
      return i < kLfos ? &acc.lfo_rate[i] : nullptr;
    case ModDestKind::LfoHumanise:
      return i < kLfos ? &acc.lfo_humanise[i] : nullptr;
    case ModDestKind::LfoDepth:
      return i < kLfos ? &acc.lfo_depth[i] : nullptr;
    case ModDestKind::EnvAttack:
      return i < kEnvs ? &acc.env_attack[i] : nullptr;
    case ModDestKind::EnvDecay:
      return i < kEnvs ? &acc.env_decay[i] : nullptr;
    case ModDestKind::EnvSustain:
      return i < kEnvs ? &acc.env_sustain[i] : nullptr;
    case ModDestKind::EnvRelease:
      return i < kEnvs ? &acc.env_release[i] : nullptr;
    case ModDestKind::AmpAttack:
      return &acc.amp_attack;
    case ModDestKind::AmpDecay:
      return &acc.amp_decay;
    case ModDestKind::AmpSustain:
      return &acc.amp_sustain;
    case ModDestKind::AmpRelease:
      return &acc.amp_release;
    case ModDestKind::AmpLevel:
      return &acc.amp_level;
    case ModDestKind::AmpPan:
      return &acc.amp_pan;
    case ModDestKind::ModAmount:
      return i < kModSlots ? &amounts[i] : nullptr;
  }
  return nullptr;
}

float mod_source_value(const ModSlot& slot, const Sound& sound, const ModSources& src) {
  const std::size_t n = slot.source.index;
  switch (slot.source.kind) {
    case ModSourceKind::Off:
      return 0.0f;
    case ModSourceKind::Velocity:
      return src.velocity;
    case ModSourceKind::Note:
      return (float(src.note) - 60.0f) / 48.0f;
    case ModSourceKind::Aftertouch:
      return src.aftertouch;
    case ModSourceKind::Poly:
      return src.poly;
    case ModSourceKind::Mpe:
      return src.mpe;
    case ModSourceKind::PitchBend:
      return src.pitch_bend;
    case ModSourceKind::Gate:
      return src.gate ? 1.0f : 0.0f;
    case ModSourceKind::Cc:
      return at_or_zero(src.cc, slot.cc);
    case ModSourceKind::Random:
      return src.random;
    case ModSourceKind::Lfo:
      return n < kLfos ? src.lfo[n] : 0.0f;
    case ModSourceKind::Env:
      return n < kEnvs ? src.env[n] : 0.0f;
    case ModSourceKind::AmpEnv:
      return src.amp_env;
    case ModSourceKind::Osc:
      return n < kOscs ? src.osc[n] : 0.0f;
    case ModSourceKind::Global:
      return n < kKitMacros ? at_or_zero(src.kit_macros, n) : 0.0f;
    case ModSourceKind::Sound:
      return n < kSoundMacros ? clampf(float(sound.macros[n].value) / 127.0f, 0.0f, 1.0f) : 0.0f;
  }
  return 0.0f;
}

namespace {

bool slot_acts(const ModSlot& slot, std::size_t k) {
  if (slot.dest.kind == ModDestKind::Off || slot.source.kind == ModSourceKind::Off) return false;
  return !(slot.dest.kind == ModDestKind::ModAmount && slot.dest.index == k);
}

// A slot's amount factor with its amount offset added.
float amount_factor(const ModSlot& slot, float offset) {
  return clampf(float(slot.amount) + offset, -127.0f, 127.0f) / 127.0f;
}

void run_slot(ModAccum& accum, SlotAmounts& next, const Sound& sound, const ModSources& sources,
              const SlotAmounts& amount_offsets, std::size_t k) {
  const ModSlot& slot = sound.mods[k];
  const float s = mod_source_value(slot, sound, sources);
  const float amount = amount_factor(slot, amount_offsets[k]);
  const bool from_envelope =
      slot.source.kind == ModSourceKind::Env || slot.source.kind == ModSourceKind::AmpEnv;
  apply_dest(accum, next, slot.dest, from_envelope, s * amount);
}

}  // namespace

namespace {

// The group of targets `dest` belongs to, as an `ActiveSlots` write bit; 0 for the oscillator
// targets, which are told apart by oscillator.
uint8_t written_group(ModDestKind dest) {
  switch (dest) {
    case ModDestKind::MixerSend:
    case ModDestKind::MixerDry:
    case ModDestKind::MixerPan:
      return ActiveSlots::kWriteMixer;
    case ModDestKind::FilterFreq:
    case ModDestKind::FilterRes:
    case ModDestKind::FilterDrive:
    case ModDestKind::FilterGain:
    case ModDestKind::FilterPan:
      return ActiveSlots::kWriteFilter;
    case ModDestKind::AmpLevel:
    case ModDestKind::AmpPan:
      return ActiveSlots::kWriteAmp;
    case ModDestKind::LfoRate:
    case ModDestKind::LfoHumanise:
    case ModDestKind::LfoDepth:
    case ModDestKind::EnvAttack:
    case ModDestKind::EnvDecay:
    case ModDestKind::EnvSustain:
    case ModDestKind::EnvRelease:
    case ModDestKind::AmpAttack:
    case ModDestKind::AmpDecay:
    case ModDestKind::AmpSustain:
    case ModDestKind::AmpRelease:
    case ModDestKind::ModAmount:
      return ActiveSlots::kWriteCarried;
    default:
      return 0;
  }
}

// The accumulator as the floats it is made of.
float* accum_floats(ModAccum& acc) { return reinterpret_cast<float*>(&acc); }

// The factor `apply_dest` scales a value by for a target kind (1 where it adds the value itself).
float dest_scale(ModDestKind dest) {
  switch (dest) {
    case ModDestKind::OscPitch:
      return 24.0f;
    case ModDestKind::OscShape:
    case ModDestKind::FilterRes:
    case ModDestKind::FilterDrive:
    case ModDestKind::FilterGain:
    case ModDestKind::LfoRate:
    case ModDestKind::LfoHumanise:
    case ModDestKind::EnvAttack:
    case ModDestKind::EnvDecay:
    case ModDestKind::EnvSustain:
    case ModDestKind::EnvRelease:
    case ModDestKind::AmpAttack:
    case ModDestKind::AmpDecay:
    case ModDestKind::AmpSustain:
    case ModDestKind::AmpRelease:
      return 64.0f;
    case ModDestKind::MixerPan:
    case ModDestKind::FilterPan:
    case ModDestKind::AmpPan:
      return 63.0f;
    case ModDestKind::FilterFreq:
      return 4.0f;
    case ModDestKind::LfoDepth:
      // x * 1 is x to the bit, NaN included.
      return 1.0f;
    default:
      return 127.0f;
  }
}

bool envelope_source(const ModSlot& slot) {
  return slot.source.kind == ModSourceKind::Env || slot.source.kind == ModSourceKind::AmpEnv;
}

// The float of `probe` that `mod_source_value` returns as it is for `slot`, as a byte offset into
// the sources; kOtherSource where it computes the value or reads elsewhere.
uint16_t source_offset(const ModSlot& slot, const ModSources& probe) {
  const std::size_t n = slot.source.index;
  const float* at = nullptr;
  switch (slot.source.kind) {
    case ModSourceKind::Velocity:
      at = &probe.velocity;
      break;
    case ModSourceKind::Aftertouch:
      at = &probe.aftertouch;
      break;
    case ModSourceKind::Poly:
      at = &probe.poly;
      break;
    case ModSourceKind::Mpe:
      at = &probe.mpe;
      break;
    case ModSourceKind::PitchBend:
      at = &probe.pitch_bend;
      break;
    case ModSourceKind::Random:
      at = &probe.random;
      break;
    case ModSourceKind::Lfo:
      if (n < kLfos) at = &probe.lfo[n];
      break;
    case ModSourceKind::Env:
      if (n < kEnvs) at = &probe.env[n];
      break;
    case ModSourceKind::AmpEnv:
      at = &probe.amp_env;
      break;
    case ModSourceKind::Osc:
      if (n < kOscs) at = &probe.osc[n];
      break;
    default:
      break;
  }
  if (!at) return ActiveSlots::kOtherSource;
  return uint16_t(reinterpret_cast<const char*>(at) - reinterpret_cast<const char*>(&probe));
}


}  // namespace

namespace {

// Bit i: listed slot i is the first of the list to write its field.
uint32_t first_writes(const ActiveSlots& list) {
  constexpr std::size_t kFields = sizeof(ModAccum) / sizeof(float);
  std::array<uint64_t, (kFields + 63) / 64> written{};
  uint32_t first = 0;
  for (std::size_t i = 0; i < list.count; ++i) {
    const uint16_t f = list.field[i];
    if (f == ActiveSlots::kNoField) continue;
    const uint64_t bit = uint64_t{1} << (f % 64u);
    if (!(written[f / 64u] & bit)) first |= uint32_t{1} << i;
    written[f / 64u] |= bit;
  }
  return first;
}

}  // namespace

ActiveSlots active_mod_slots(const Sound& sound) {
  ActiveSlots a;
  ModAccum probe;
  const ModSources sources_probe;
  for (std::size_t k = 0; k < kModSlots; ++k) {
    const ModSlot& slot = sound.mods[k];
    if (!slot_acts(slot, k)) continue;
    const float* field = dest_field(probe, probe.amount, slot.dest, envelope_source(slot));
    a.field[a.count] = field ? uint16_t(field - accum_floats(probe)) : ActiveSlots::kNoField;
    a.scale[a.count] = dest_scale(slot.dest.kind);
    a.source[a.count] = source_offset(slot, sources_probe);
    // An integer converts to a float other than -0, to which a zero of either sign adds nothing.
    a.amount[a.count] = amount_factor(slot, 0.0f);
    a.index[a.count++] = uint8_t(k);
    if (slot.source.kind == ModSourceKind::Lfo && slot.source.index < kLfos)
      a.lfos_read = uint8_t(a.lfos_read | (1u << slot.source.index));
    if (slot.source.kind == ModSourceKind::Osc && slot.source.index < kOscs)
      a.oscs_read = uint8_t(a.oscs_read | (1u << slot.source.index));
    a.writes = uint8_t(a.writes | written_group(slot.dest.kind));
    const ModDestKind d = slot.dest.kind;
    const bool osc_target =
        d == ModDestKind::OscPitch || d == ModDestKind::OscShape || d == ModDestKind::FmAmount;
    if (osc_target && slot.dest.index < kOscs)
      a.oscs_written = uint8_t(a.oscs_written | (1u << slot.dest.index));
    const auto group = uint8_t(written_group(d) | (osc_target ? ActiveSlots::kWriteOsc : 0));
    const std::size_t listed = a.count - 1u;
    switch (slot.source.kind) {
      case ModSourceKind::Lfo:
      case ModSourceKind::Osc:
        a.moving_writes = uint8_t(a.moving_writes | group);
        a.moves[listed] = ActiveSlots::kMovesAlways;
        break;
      case ModSourceKind::AmpEnv:
        a.amp_env_writes = uint8_t(a.amp_env_writes | group);
        a.moves[listed] = ActiveSlots::kMovesAmpEnv;
        break;
      case ModSourceKind::Env:
        // An envelope index out of range reads 0.
        if (slot.source.index < kEnvs) {
          const std::size_t one = std::size_t{1} << slot.source.index;
          a.env_writes[one] = uint8_t(a.env_writes[one] | group);
          a.moves[listed] = uint8_t(1u << slot.source.index);
        }
        break;
      default:
        break;
    }
  }
  // The slots whose amount offsets a listed slot writes.
  for (std::size_t i = 0; i < a.count; ++i) {
    const ModDest d = sound.mods[a.index[i]].dest;
    if (d.kind != ModDestKind::ModAmount) continue;
    for (std::size_t j = 0; j < a.count; ++j)
      if (a.index[j] == d.index) a.moves[j] = uint8_t(a.moves[j] | ActiveSlots::kMovesAmount);
  }
  // A set writes what its lowest envelope and the rest of it write.
  for (std::size_t set = 1; set < a.env_writes.size(); ++set)
    a.env_writes[set] = uint8_t(a.env_writes[set & (set - 1)] | a.env_writes[set & (~set + 1)]);
  a.direct = true;
  for (std::size_t i = 0; i < a.count; ++i)
    if (a.source[i] == ActiveSlots::kOtherSource || a.field[i] == ActiveSlots::kNoField)
      a.direct = false;
  a.first_writes = first_writes(a);
  return a;
}

void moving_mod_slots(const ActiveSlots& active, uint8_t moving, ActiveSlots& live) {
  // A bit per float of the accumulator: written by a slot whose source may move.
  constexpr std::size_t kFields = sizeof(ModAccum) / sizeof(float);
  std::array<uint64_t, (kFields + 63) / 64> moved{};
  for (std::size_t i = 0; i < active.count; ++i) {
    const uint16_t f = active.field[i];
    if (f != ActiveSlots::kNoField && (active.moves[i] & moving))
      moved[f / 64u] |= uint64_t{1} << (f % 64u);
  }
  live.count = 0;
  bool direct = true;
  for (std::size_t i = 0; i < active.count; ++i) {
    const uint16_t f = active.field[i];
    // A slot without a target adds nothing anywhere.
    if (f == ActiveSlots::kNoField || !(moved[f / 64u] & (uint64_t{1} << (f % 64u)))) continue;
    const std::size_t n = live.count++;
    const std::size_t k = active.index[i];
    live.index[n] = uint8_t(k);
    live.field[n] = f;
    live.scale[n] = active.scale[i];
    live.source[n] = active.source[i];
    live.amount[n] = active.amount[i];
    live.moves[n] = active.moves[i];
    if (live.source[n] == ActiveSlots::kOtherSource) direct = false;
  }
  live.first_writes = first_writes(live);
  live.direct = direct;
}

void live_mod_slots(const ActiveSlots& active, uint8_t moving, const Sound& sound,
                    const SlotAmounts& amount_offsets, ActiveSlots& live) {
  moving_mod_slots(active, moving, live);
  // The factors `run_mod_slots` takes with these offsets.
  for (std::size_t n = 0; n < live.count; ++n) {
    const std::size_t k = live.index[n];
    const float offset = amount_offsets[k];
    if (offset != 0.0f) live.amount[n] = amount_factor(sound.mods[k], offset);
  }
}

void run_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                   const SlotAmounts& amount_offsets) {
  accum = ModAccum{};
  // Amount targets act from the next sample: this sample reads the old offsets only.
  SlotAmounts next{};
  for (std::size_t k = 0; k < kModSlots; ++k)
    if (slot_acts(sound.mods[k], k)) run_slot(accum, next, sound, sources, amount_offsets, k);
  accum.amount = next;
}

void run_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                   const SlotAmounts& amount_offsets, const ActiveSlots& active) {
  // The new amounts may go straight into `accum.amount`: only `amount_offsets` is read.
  // The sums are those of `run_slot`: the same value times the same scale, added in slot order
  // to +0 (the first slot to write a field adds to +0 rather than to what the field holds).
  float* const to = accum_floats(accum);
  const char* const from = reinterpret_cast<const char*>(&sources);
  const std::size_t count = active.count;
  const uint32_t first = active.first_writes;
  if (active.direct) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = active.index[i];
      // The offset is that of a float member of `sources`.
      const float s = *reinterpret_cast<const float*>(from + active.source[i]);
      const float offset = amount_offsets[k];
      const float amount = offset == 0.0f ? active.amount[i] : amount_factor(sound.mods[k], offset);
      add_slot(to[active.field[i]], s * amount * active.scale[i], (first >> i) & 1u);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = active.index[i];
    const ModSlot& slot = sound.mods[k];
    float s;
    if (active.source[i] != ActiveSlots::kOtherSource) {
      std::memcpy(&s, from + active.source[i], sizeof s);
    } else {
      s = mod_source_value(slot, sound, sources);
    }
    const float offset = amount_offsets[k];
    const float amount = offset == 0.0f ? active.amount[i] : amount_factor(slot, offset);
    if (active.field[i] == ActiveSlots::kNoField) continue;
    add_slot(to[active.field[i]], s * amount * active.scale[i], (first >> i) & 1u);
  }
}

}  // namespace dobrix
