#pragma once

// The modulation matrix of a voice: the per-sample accumulator of every target's offset, the
// scaling of a slot's value into its target, and the loop over a sound's 32 slots.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "instrument/core/patch.h"

namespace dobrix {

using SlotAmounts = std::array<float, kModSlots>;

// Offsets gathered in one sample. Sends and dry levels have two banks: bank 0 for sources other
// than envelopes (smoothed with the mixer), bank 1 for envelopes (added after the smoothing, so
// that envelope-driven mixer moves keep their shape).
struct ModAccum {
  SlotAmounts amount{};
  float send[2][kOscs][kFilters] = {};
  float pitch[kOscs] = {};  // semitones
  float shape[kOscs] = {};
  float fm[kOscs][kFmSlots] = {};
  float dry[2][kOscs] = {};
  float pan[kOscs] = {};
  float cutoff[kFilters] = {};  // octaves
  float res[kFilters] = {};
  float drive[kFilters] = {};
  float gain[kFilters] = {};
  float filter_pan[kFilters] = {};
  float lfo_rate[kLfos] = {};
  float lfo_humanise[kLfos] = {};
  float lfo_depth[kLfos] = {};
  float env_attack[kEnvs] = {};
  float env_decay[kEnvs] = {};
  float env_sustain[kEnvs] = {};
  float env_release[kEnvs] = {};
  float amp_attack = 0.0f;
  float amp_decay = 0.0f;
  float amp_sustain = 0.0f;
  float amp_release = 0.0f;
  float amp_level = 0.0f;
  float amp_pan = 0.0f;
};
static_assert(sizeof(ModAccum) == 150 * sizeof(float));

// Adds `value`, scaled for the target, into the field `dest` names; ModAmount targets go to
// `amounts`. `from_envelope` selects bank 1 of sends and dry levels. A target whose index is out
// of range adds nothing.
void apply_dest(ModAccum& accum, SlotAmounts& amounts, ModDest dest, bool from_envelope,
                float value);

// The source values of one sample, as the voice sees them.
struct ModSources {
  float velocity = 0.0f;    // 0..1, as triggered
  uint8_t note = 60;        // note that triggered the voice
  float aftertouch = 0.0f;  // channel pressure, 0..1
  float poly = 0.0f;        // key pressure of the voice's note, 0..1
  float mpe = 0.0f;         // MPE pressure of the voice
  float pitch_bend = 0.0f;  // -1..1
  bool gate = false;
  std::span<const float> cc;  // controller values 0..1 by controller number
  float random = 0.0f;        // the voice's bipolar random value of the trigger
  std::array<float, kLfos> lfo{};
  std::array<float, kEnvs> env{};
  float amp_env = 0.0f;
  std::array<float, kOscs> osc{};     // oscillator outputs of the previous sample
  std::span<const float> kit_macros;  // 0..1
};

// The value a slot reads from its source; indexes out of range read 0.
float mod_source_value(const ModSlot& slot, const Sound& sound, const ModSources& sources);

// A list of slots as the per-sample walk reads it, in slot order, laid out for a walk that takes
// the listed slots four at a time, a register each. Only what the walk reads: each voice holds
// two.
struct SlotLanes {
  // Per listed slot: its amount factor while its amount offset is zero (the same bits as with
  // the offset added; in a list from `live_mod_slots`, with the offsets it was made with), and
  // the target's scale.
  alignas(16) std::array<float, kModSlots> amount{};
  alignas(16) std::array<float, kModSlots> scale{};
  // Per listed slot: where in `ModSources` the float its source gives lies (in bytes), or
  // kOtherSource for the sources that `mod_source_value` works out; and where in the
  // accumulator (taken as its 150 floats) its value goes, or kNoField, so that the walk needs
  // no dispatch on the target.
  static constexpr uint16_t kOtherSource = 0xFFFF;
  static constexpr uint16_t kNoField = 0xFFFF;
  std::array<uint16_t, kModSlots> source{};
  std::array<uint16_t, kModSlots> field{};
  std::array<uint8_t, kModSlots> index{};  // the slot number of each listed slot
  // By slot number, for the slots of `listed`: where in the list the slot is.
  std::array<uint8_t, kModSlots> position{};
  uint32_t listed = 0;  // bit k: slot k is listed
  // Bit i: listed slot i is the first of the list to write its field.
  uint32_t first_writes = 0;
  uint8_t count = 0;
  bool all_first = false;  // every listed slot is the first to write its field
  // Every listed slot reads its source in `ModSources` and writes a field, so that the walk
  // needs neither check.
  bool direct = false;
};
static_assert(sizeof(SlotLanes) <= 480, "a voice holds two: keep it small");

// The slots of a sound that can act, in slot order: source and target set, and not aimed at its
// own amount. Skipping the others leaves every sum as the full walk makes it.
struct ActiveSlots : SlotLanes {
  uint8_t lfos_read = 0;  // bit l: a listed slot reads LFO l
  uint8_t oscs_read = 0;  // bit i: a listed slot reads oscillator i
  // Groups of targets a listed slot writes (any index): where none does, the group's offsets
  // stay +0 through every sample.
  static constexpr uint8_t kWriteMixer = 1;    // sends, dry levels, mixer pans
  static constexpr uint8_t kWriteFilter = 2;   // cutoff, resonance, drive, gain, filter pan
  static constexpr uint8_t kWriteAmp = 4;      // amplitude level and pan
  static constexpr uint8_t kWriteCarried = 8;  // offsets kept for the next sample
  static constexpr uint8_t kWriteOsc = 16;     // pitch, shape or FM of any oscillator
  uint8_t writes = 0;
  // Groups written from sources that can move within a sub-block: LFOs and oscillators always
  // (`moving_writes`), the amplitude envelope and the envelopes unless they rest. Every other
  // source (the trigger's values, the sub-block's controllers and pressures, the kit's macros)
  // holds. `env_writes` is indexed by a set of envelopes, bit e for envelope e, and gives the
  // groups that slots reading any of them write.
  uint8_t moving_writes = 0;
  uint8_t amp_env_writes = 0;
  std::array<uint8_t, 1u << kEnvs> env_writes{};
  uint8_t oscs_written = 0;  // bit i: a listed slot writes the pitch, shape or FM of oscillator i
  // Per listed slot: what may move its source within a sub-block: bit e for envelope e and
  // kMovesAmpEnv for the amplitude envelope (while they do not rest), kMovesAlways for LFOs and
  // oscillators; 0 for the sources that hold. kMovesAmount besides, where a listed slot writes
  // the slot's amount offset, which may then change from one sample to the next.
  static constexpr uint8_t kMovesAmpEnv = 16;
  static constexpr uint8_t kMovesAlways = 32;
  static constexpr uint8_t kMovesAmount = 64;
  std::array<uint8_t, kModSlots> moves{};
};
ActiveSlots active_mod_slots(const Sound& sound);

// Into `live`, in slot order, the listed slots of `active` that write a target which some slot
// whose source may move (`moves` & `moving`) writes too; each amount factor takes the slot's
// offset in `amount_offsets`. The sums of the other targets stay the same while the sources and
// amount offsets of their slots hold.
void live_mod_slots(const ActiveSlots& active, uint8_t moving, const Sound& sound,
                    const SlotAmounts& amount_offsets, SlotLanes& live);
// The same selection with the plain amount factors of `active`, for `run_mod_slots` with amount
// offsets: each target listed takes its whole sum in slot order, as the full list gives it,
// while the fields of the others keep theirs.
void moving_mod_slots(const ActiveSlots& active, uint8_t moving, SlotLanes& list);

// The field `apply_dest` adds into for `dest` (in `amounts` for ModAmount targets); null when it
// adds nothing.
float* dest_field(ModAccum& accum, SlotAmounts& amounts, ModDest dest, bool from_envelope);

// Adds a listed slot's value `v` into its field `sum`: to +0 for the first slot of the list to
// write the field, which so needs no clearing between samples.
inline void add_slot(float& sum, float v, bool first) { sum = first ? 0.0f + v : sum + v; }

// Evaluates the 32 slots of `sound` into `accum` (cleared first). `amount_offsets` are the slot
// amount offsets of the previous sample and must not be `accum.amount`; the new ones end in
// `accum.amount`.
void run_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                   const SlotAmounts& amount_offsets);
// The same over the listed slots only; `active` must be `active_mod_slots(sound)`, or a list
// `moving_mod_slots` made of it (the fields of the slots it leaves out keep their sums). The
// first slot to write a field stores into it what it would add to a zeroed one, so that `accum`
// needs no clearing between samples: only the fields no listed slot writes must come in zero.
void run_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                   const SlotAmounts& amount_offsets, const SlotLanes& active);
// The same over a list from `live_mod_slots` whose amount offsets still hold, into an `accum`
// whose other fields keep their sums: the first slot to write a field stores into it what it
// would add to a zeroed one, so that the fields need no clearing between samples.
// Inline: every tick of a planned run takes it, for a few slots that cost less than the call.
inline void run_live_mod_slots(ModAccum& accum, const Sound& sound, const ModSources& sources,
                               const SlotLanes& live) {
  float* const to = reinterpret_cast<float*>(&accum);
  const char* const from = reinterpret_cast<const char*>(&sources);
  // Read once: as far as the compiler knows, the stores below might change them.
  const std::size_t count = live.count;
  const uint32_t first = live.first_writes;
  for (std::size_t i = 0; i < count; ++i) {
    float s;
    if (live.source[i] != SlotLanes::kOtherSource) {
      std::memcpy(&s, from + live.source[i], sizeof s);
    } else {
      s = mod_source_value(sound.mods[live.index[i]], sound, sources);
    }
    add_slot(to[live.field[i]], s * live.amount[i] * live.scale[i], (first >> i) & 1u);
  }
}

}  // namespace dobrix
