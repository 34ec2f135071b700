#include "instrument/ui/param/plain_value.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <variant>

#include "instrument/ui/param/saturate.h"

namespace dobrix {

namespace {

// FM source menu: Off, then per oscillator the Linear and the Exp law. Mapped by arithmetic
// because the audio thread must not build the menu.
constexpr std::size_t kFmSources = 1 + 2 * kOscs;

FmSource fm_source_at(std::size_t i) {
  if (i == 0) return FmSource::off();
  return FmSource::osc(uint8_t((i - 1) / 2), FmLaw((i - 1) % 2));
}

// Counts of the indices each kind uses, by kind number: sound, part (byte 2) and sub (byte 3).
// An unused byte is never looked at, so its limit is 256.
struct Limits {
  uint16_t sound, part, sub;
};
constexpr uint16_t kAny = 256;
constexpr Limits kLimits[kParamKinds] = {
    {kSounds, kAny, kAny},       // Level
    {kSounds, kAny, kAny},       // Pan
    {kSounds, kOscs, kAny},      // OscWave
    {kSounds, kOscs, kAny},      // OscSemi
    {kSounds, kOscs, kAny},      // OscCents
    {kSounds, kOscs, kAny},      // OscShape
    {kSounds, kOscs, kFmSlots},  // FmSource
    {kSounds, kOscs, kFmSlots},  // FmAmount
    {kSounds, kOscs, kAny},      // FmTz
    {kSounds, kOscs, kFilters},  // MixSend
    {kSounds, kOscs, kAny},      // MixDry
    {kSounds, kOscs, kAny},      // MixPan
    {kSounds, kFilters, kAny},   // FilterKind
    {kSounds, kFilters, kAny},   // FilterFreq
    {kSounds, kFilters, kAny},   // FilterRes
    {kSounds, kFilters, kAny},   // FilterDrive
    {kSounds, kFilters, kAny},   // FilterChain
    {kSounds, kFilters, kAny},   // FilterGain
    {kSounds, kFilters, kAny},   // FilterPan
    {kSounds, kLfos, kAny},      // LfoShape
    {kSounds, kLfos, kAny},      // LfoRate
    {kSounds, kLfos, kAny},      // LfoHumanise
    {kSounds, kEnvs, kAny},      // EnvAttack
    {kSounds, kEnvs, kAny},      // EnvDecay
    {kSounds, kEnvs, kAny},      // EnvSustain
    {kSounds, kEnvs, kAny},      // EnvRelease
    {kSounds, kModSlots, kAny},  // ModAmount
    {kSounds, kAny, kAny},       // AmpAttack
    {kSounds, kAny, kAny},       // AmpDecay
    {kSounds, kAny, kAny},       // AmpSustain
    {kSounds, kAny, kAny},       // AmpRelease
    {kSounds, kAny, kAny},       // VelLevel
    // A macro index past the macros is a defined case: it reads 0 and writes nothing.
    {kAny, kAny, kAny},     // GlobalMacro
    {kSounds, kAny, kAny},  // SoundMacro
};

// Whether the indices a key uses lie within their parts. Keys outside never come from
// ParamKey::all(); they address no field.
bool addresses_field(ParamKey key) {
  std::size_t k = std::size_t(key.kind());
  if (k >= std::size(kLimits)) return false;
  const Limits& l = kLimits[k];
  return key.sound() < l.sound && key.part() < l.part && key.sub() < l.sub;
}

// The field a key addresses, typed. One switch finds it, so reading and writing pay a single
// branch on the kind; nothing for a macro index past the macros.
using Field = std::variant<std::monostate, int32_t*, Wave*, FilterKind*, LfoShape*, FmSource*,
                           bool*, std::optional<uint8_t>*, float*>;

Field locate(Patch& kit, ParamKey key) {
  if (key.kind() == ParamKind::GlobalMacro) {
    if (key.sound() >= kKitMacros) return {};
    return &kit.macros[key.sound()].value;
  }
  Sound& s = kit.sounds[key.sound()];
  std::size_t p = key.part();
  switch (key.kind()) {
    case ParamKind::Level:
      return &s.level;
    case ParamKind::Pan:
      return &s.pan;
    case ParamKind::OscWave:
      return &s.osc[p].wave;
    case ParamKind::OscSemi:
      return &s.osc[p].semitones;
    case ParamKind::OscCents:
      return &s.osc[p].cents;
    case ParamKind::OscShape:
      return &s.osc[p].shape;
    case ParamKind::FmSource:
      return &s.fm[p].slots[key.sub()].source;
    case ParamKind::FmAmount:
      return &s.fm[p].slots[key.sub()].amount;
    case ParamKind::FmTz:
      return &s.fm[p].through_zero;
    case ParamKind::MixSend:
      return &s.mix[p].send[key.sub()];
    case ParamKind::MixDry:
      return &s.mix[p].dry;
    case ParamKind::MixPan:
      return &s.mix[p].pan;
    case ParamKind::FilterKind:
      return &s.filters[p].kind;
    case ParamKind::FilterFreq:
      return &s.filters[p].freq_hz;
    case ParamKind::FilterRes:
      return &s.filters[p].res;
    case ParamKind::FilterDrive:
      return &s.filters[p].drive;
    case ParamKind::FilterChain:
      return &s.filters[p].chain;
    case ParamKind::FilterGain:
      return &s.filters[p].gain;
    case ParamKind::FilterPan:
      return &s.filters[p].pan;
    case ParamKind::LfoShape:
      return &s.lfo[p].shape;
    case ParamKind::LfoRate:
      return &s.lfo[p].rate;
    case ParamKind::LfoHumanise:
      return &s.lfo[p].humanise;
    case ParamKind::EnvAttack:
      return &s.env[p].attack;
    case ParamKind::EnvDecay:
      return &s.env[p].decay;
    case ParamKind::EnvSustain:
      return &s.env[p].sustain;
    case ParamKind::EnvRelease:
      return &s.env[p].release;
    case ParamKind::ModAmount:
      return &s.mods[p].amount;
    case ParamKind::AmpAttack:
      return &s.amp.attack;
    case ParamKind::AmpDecay:
      return &s.amp.decay;
    case ParamKind::AmpSustain:
      return &s.amp.sustain;
    case ParamKind::AmpRelease:
      return &s.amp.release;
    case ParamKind::VelLevel:
      return &s.vel_level;
    case ParamKind::SoundMacro:
      if (p >= kSoundMacros) return {};
      return &s.macros[p].value;
    case ParamKind::GlobalMacro:
      break;
  }
  return {};
}

// Sets an enumeration from an index, leaving it unchanged past its last value.
template <typename E>
void set_enum(E& field, uint64_t index, int count) {
  if (index < uint64_t(count)) field = E(index);
}

template <typename... F>
struct Overload : F... {
  using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::size_t fm_source_index(FmSource source) {
  bool listed = source.kind == FmSource::Kind::Osc && source.index < kOscs &&
                (source.law == FmLaw::Linear || source.law == FmLaw::Exp);
  if (!listed) return 0;
  return 1 + 2 * std::size_t(source.index) + std::size_t(source.law);
}

double read_plain(const Patch& kit, ParamKey key) {
  if (!addresses_field(key)) {
    assert(false && "parameter key addresses no field");
    return 0.0;
  }
  // Only read through the located field, so dropping const here writes nothing.
  Field field = locate(const_cast<Patch&>(kit), key);
  return std::visit(
      Overload{
          [](std::monostate) { return 0.0; },
          [](int32_t* v) { return double(*v); },
          [](Wave* v) { return double(*v); },
          [](FilterKind* v) { return double(*v); },
          [](LfoShape* v) { return double(*v); },
          [](FmSource* v) { return double(fm_source_index(*v)); },
          [](bool* on) { return *on ? 1.0 : 0.0; },
          [](std::optional<uint8_t>* chain) { return *chain ? double(**chain) + 1.0 : 0.0; },
          [](float* hz) { return double(*hz); },
      },
      field);
}

void write_plain(Patch& kit, ParamKey key, double value) {
  if (!addresses_field(key)) {
    assert(false && "parameter key addresses no field");
    return;
  }
  double rounded = std::round(value);
  std::visit(Overload{
                 [](std::monostate) {},
                 [&](int32_t* v) { *v = saturate_i32(rounded); },
                 [&](Wave* v) { set_enum(*v, saturate_index(rounded), kWaves); },
                 [&](FilterKind* v) { set_enum(*v, saturate_index(rounded), kFilterKinds); },
                 [&](LfoShape* v) { set_enum(*v, saturate_index(rounded), kLfoShapes); },
                 [&](FmSource* v) {
                   uint64_t i = saturate_index(rounded);
                   if (i < kFmSources) *v = fm_source_at(std::size_t(i));
                 },
                 // Through-zero compares the value before rounding.
                 [&](bool* on) { *on = value >= 0.5; },
                 [&](std::optional<uint8_t>* chain) {
                   // Held to 0..255 first, so NaN removes the chain and every value past 4
                   // chains filter 3.
                   uint64_t n = std::min<uint64_t>(saturate_index(rounded), 255);
                   if (n == 0) {
                     chain->reset();
                   } else {
                     *chain = uint8_t(std::min<uint64_t>(n, kFilters) - 1);
                   }
                 },
                 // The cutoff is clamped before rounding; NaN passes, and the kit clamp every
                 // caller runs afterwards replaces it.
                 [&](float* hz) { *hz = float(std::clamp(value, 20.0, 20000.0)); },
             },
             locate(kit, key));
}

}  // namespace dobrix
