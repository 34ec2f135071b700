#include "instrument/core/mod_matrix.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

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

// Fills a list slot by slot, in slot order.
class ListFill {
 public:
  explicit ListFill(SlotLanes& list) : list_(list) {
    list_.count = 0;
    list_.listed = 0;
    list_.first_writes = 0;
    list_.direct = true;
  }

  // Appends slot `k`: where its source and field lie, its target's scale and its amount factor.
  void add(std::size_t k, uint16_t source, uint16_t field, float scale, float amount) {
    const std::size_t i = list_.count++;
    list_.index[i] = uint8_t(k);
    list_.position[k] = uint8_t(i);
    list_.listed |= uint32_t{1} << k;
    list_.source[i] = source;
    list_.field[i] = field;
    list_.scale[i] = scale;
    list_.amount[i] = amount;
    if (source == SlotLanes::kOtherSource) list_.direct = false;
    if (field == SlotLanes::kNoField) {
      list_.direct = false;
      return;
    }
    const uint64_t bit = uint64_t{1} << (field % 64u);
    if (!(written_[field / 64u] & bit)) list_.first_writes |= uint32_t{1} << i;
    written_[field / 64u] |= bit;
  }

  // Call once the last slot is in.
  void finish() {
    list_.all_first = list_.first_writes == uint32_t(uint64_t{1} << list_.count) - 1u;
  }

 private:
  static constexpr std::size_t kFields = sizeof(ModAccum) / sizeof(float);
  SlotLanes& list_;
  std::array<uint64_t, (kFields + 63) / 64> written_{};  // a bit per field a slot writes
};

}  // namespace

ActiveSlots active_mod_slots(const Sound& sound) {
  ActiveSlots a;
  ListFill fill(a);
  ModAccum probe;
  const ModSources sources_probe;
  for (std::size_t k = 0; k < kModSlots; ++k) {
    const ModSlot& slot = sound.mods[k];
    if (!slot_acts(slot, k)) continue;
    const float* field = dest_field(probe, probe.amount, slot.dest, envelope_source(slot));
    // An integer converts to a float other than -0, to which a zero of either sign adds nothing.
    fill.add(k, source_offset(slot, sources_probe),
             field ? uint16_t(field - accum_floats(probe)) : ActiveSlots::kNoField,
             dest_scale(slot.dest.kind), amount_factor(slot, 0.0f));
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
  fill.finish();
  return a;
}

void moving_mod_slots(const ActiveSlots& active, uint8_t moving, SlotLanes& live) {
  // A bit per float of the accumulator: written by a slot whose source may move.
  constexpr std::size_t kFields = sizeof(ModAccum) / sizeof(float);
  std::array<uint64_t, (kFields + 63) / 64> moved{};
  for (std::size_t i = 0; i < active.count; ++i) {
    const uint16_t f = active.field[i];
    if (f != ActiveSlots::kNoField && (active.moves[i] & moving))
      moved[f / 64u] |= uint64_t{1} << (f % 64u);
  }
  ListFill fill(live);
  for (std::size_t i = 0; i < active.count; ++i) {
    const uint16_t f = active.field[i];
    // A slot without a target adds nothing anywhere.
    if (f == ActiveSlots::kNoField || !(moved[f / 64u] & (uint64_t{1} << (f % 64u)))) continue;
    fill.add(active.index[i], active.source[i], f, active.scale[i], active.amount[i]);
  }
  fill.finish();
}

void live_mod_slots(const ActiveSlots& active, uint8_t moving, const Sound& sound,
                    const SlotAmounts& amount_offsets, SlotLanes& live) {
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

namespace {

// Bit k: slot k's amount offset is not zero (NaN included), so that its amount factor is worked
// out afresh; -0 counts as zero, as in `offset == 0.0f`.
uint32_t moved_offsets(const SlotAmounts& offsets) {
  static_assert(kModSlots == 32, "eight registers of four offsets");
  const __m128 zero = _mm_setzero_ps();
  __m128i same[8];
  for (std::size_t c = 0; c < 8; ++c)
    same[c] = _mm_castps_si128(_mm_cmpeq_ps(_mm_loadu_ps(offsets.data() + 4 * c), zero));
  // All-ones lanes packed down to one byte per slot, in slot order.
  const __m128i low =
      _mm_packs_epi16(_mm_packs_epi32(same[0], same[1]), _mm_packs_epi32(same[2], same[3]));
  const __m128i high =
      _mm_packs_epi16(_mm_packs_epi32(same[4], same[5]), _mm_packs_epi32(same[6], same[7]));
  return ~(uint32_t(_mm_movemask_epi8(low)) | uint32_t(_mm_movemask_epi8(high)) << 16);
}

// The sources of listed slots i..i+3, a lane each.
[[gnu::always_inline]] inline __m128 four_sources(const char* from, const uint16_t* at) {
  const auto one = [from, at](std::size_t j) {
    return _mm_load_ss(reinterpret_cast<const float*>(from + at[j]));
  };
  return _mm_movelh_ps(_mm_unpacklo_ps(one(0), one(1)), _mm_unpacklo_ps(one(2), one(3)));
}

// Lane j of `v` into field `field[j]`, for four slots that each write their field first: the
// value added to +0, as `add_slot` stores it. (First writes of one list never share a field.)
[[gnu::always_inline]] inline void store_four_first(float* to, const uint16_t* field, __m128 v) {
  const __m128 w = _mm_add_ps(v, _mm_setzero_ps());
  const __m128i bits = _mm_castps_si128(w);
  const auto lane = [bits](auto j) { return _mm_castsi128_ps(_mm_shuffle_epi32(bits, j)); };
  _mm_store_ss(to + field[0], w);
  _mm_store_ss(to + field[1], lane(std::integral_constant<int, 1>{}));
  _mm_store_ss(to + field[2], lane(std::integral_constant<int, 2>{}));
  _mm_store_ss(to + field[3], lane(std::integral_constant<int, 3>{}));
}

// Lanes j < n of `v` added into their fields one after another, lane j first where bit j of
// `firsts` is set: in slot order, wherever two of them write one field.
inline void add_lanes(float* to, const uint16_t* field, __m128 v, unsigned firsts, std::size_t n) {
  alignas(16) float x[4];
  _mm_store_ps(x, v);
  for (std::size_t j = 0; j < n; ++j) add_slot(to[field[j]], x[j], (firsts >> j) & 1u);
}

// The walk of a direct list, with the listed slots' amount factors `amounts` (in list order,
// 16-byte aligned): each slot's value is its source times its factor times its scale, as in
// `run_slot`, worked out four slots to a register (the last few one at a time). With
// `kAllFirst`, every listed slot is the first to write its field.
template <bool kAllFirst>
[[gnu::always_inline]] inline void walk_direct(float* to, const char* from, const SlotLanes& list,
                                               const float* amounts) {
  const std::size_t count = list.count;
  const uint32_t first = list.first_writes;
  const auto values = [&](std::size_t i) {
    return _mm_mul_ps(_mm_mul_ps(four_sources(from, &list.source[i]), _mm_load_ps(amounts + i)),
                      _mm_load_ps(&list.scale[i]));
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const unsigned firsts = (first >> i) & 0xFu;
    if (kAllFirst || firsts == 0xFu) {
      store_four_first(to, &list.field[i], values(i));
    } else {
      add_lanes(to, &list.field[i], values(i), firsts, 4);
    }
  }
  for (; i < count; ++i) {
    const float s = *reinterpret_cast<const float*>(from + list.source[i]);
    add_slot(to[list.field[i]], s * amounts[i] * list.scale[i], kAllFirst || ((first >> i) & 1u));
  }
}

}  // namespace

void run_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                   const SlotAmounts& amount_offsets, const SlotLanes& active) {
  // The new amounts may go straight into `accum.amount`: only `amount_offsets` is read.
  // The sums are those of `run_slot`: the same value times the same scale, added in slot order
  // to +0 (the first slot to write a field adds to +0 rather than to what the field holds).
  float* const to = accum_floats(accum);
  const char* const from = reinterpret_cast<const char*>(&sources);
  const std::size_t count = active.count;
  const uint32_t first = active.first_writes;
  // Below eight slots, what the lanes save does not pay for finding the offsets that moved.
  if (active.direct && count >= 8) {
    // The factors of the listed slots whose offsets are not zero, worked out apart.
    const float* amounts = active.amount.data();
    alignas(16) SlotAmounts moved_amounts;
    if (uint32_t moved = moved_offsets(amount_offsets) & active.listed; moved != 0) {
      moved_amounts = active.amount;
      do {
        const auto k = std::size_t(std::countr_zero(moved));
        moved_amounts[active.position[k]] = amount_factor(sound.mods[k], amount_offsets[k]);
        moved &= moved - 1;
      } while (moved != 0);
      amounts = moved_amounts.data();
    }
    if (active.all_first) {
      walk_direct<true>(to, from, active, amounts);
    } else {
      walk_direct<false>(to, from, active, amounts);
    }
    return;
  }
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
    if (active.source[i] != SlotLanes::kOtherSource) {
      std::memcpy(&s, from + active.source[i], sizeof s);
    } else {
      s = mod_source_value(slot, sound, sources);
    }
    const float offset = amount_offsets[k];
    const float amount = offset == 0.0f ? active.amount[i] : amount_factor(slot, offset);
    if (active.field[i] == SlotLanes::kNoField) continue;
    add_slot(to[active.field[i]], s * amount * active.scale[i], (first >> i) & 1u);
  }
}

}  // namespace dobrix
