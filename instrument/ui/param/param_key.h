#pragma once

// The key of one host-visible parameter. Every host parameter is one numeric field of the kit; the
// key names that field in four packed bytes, and gives the parameter's stable host id, range,
// names and place in the host order. The packed value is what crosses between the plug-in, the
// hosts and the editor, and the ids are stored in hosts' projects: neither may ever change.
//
// Everything here but the name texts is pure, lock-free and allocation-free, so the audio thread
// may use it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dobrix {

// The field family a key addresses. The numbers are part of the packed key and of the host ids.
enum class ParamKind : uint8_t {
  Level = 0,
  Pan = 1,
  OscWave = 2,
  OscSemi = 3,
  OscCents = 4,
  OscShape = 5,
  FmSource = 6,
  FmAmount = 7,
  FmTz = 8,
  MixSend = 9,
  MixDry = 10,
  MixPan = 11,
  FilterKind = 12,
  FilterFreq = 13,
  FilterRes = 14,
  FilterDrive = 15,
  FilterChain = 16,
  FilterGain = 17,
  FilterPan = 18,
  LfoShape = 19,
  LfoRate = 20,
  LfoHumanise = 21,
  EnvAttack = 22,
  EnvDecay = 23,
  EnvSustain = 24,
  EnvRelease = 25,
  ModAmount = 26,
  AmpAttack = 27,
  AmpDecay = 28,
  AmpSustain = 29,
  AmpRelease = 30,
  VelLevel = 31,
  GlobalMacro = 32,
  SoundMacro = 33,
};
inline constexpr int kParamKinds = 34;
inline constexpr std::size_t kParamCount = 1042;
// Keys of one sound in the host order.
inline constexpr std::size_t kParamsPerSound = 171;

struct ParamSpec;

// Byte 0 (lowest) is the kind. Byte 1 is the sound, or the kit macro's index for GlobalMacro.
// Byte 2 is the part: oscillator, filter, LFO, envelope, modulation row or sound macro index.
// Byte 3 is the FM slot of FmSource and FmAmount, or the target filter of MixSend. Bytes a kind
// does not use are 0, so equal keys have equal packed values.
class ParamKey {
 public:
  constexpr ParamKey() = default;

  static constexpr ParamKey from_raw(uint32_t raw) { return ParamKey(raw); }
  static constexpr ParamKey make(ParamKind kind, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
    return ParamKey(uint32_t(kind) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24);
  }

  static constexpr ParamKey level(uint8_t s) { return make(ParamKind::Level, s); }
  static constexpr ParamKey pan(uint8_t s) { return make(ParamKind::Pan, s); }
  static constexpr ParamKey osc_wave(uint8_t s, uint8_t osc) {
    return make(ParamKind::OscWave, s, osc);
  }
  static constexpr ParamKey osc_semi(uint8_t s, uint8_t osc) {
    return make(ParamKind::OscSemi, s, osc);
  }
  static constexpr ParamKey osc_cents(uint8_t s, uint8_t osc) {
    return make(ParamKind::OscCents, s, osc);
  }
  static constexpr ParamKey osc_shape(uint8_t s, uint8_t osc) {
    return make(ParamKind::OscShape, s, osc);
  }
  static constexpr ParamKey fm_source(uint8_t s, uint8_t osc, uint8_t slot) {
    return make(ParamKind::FmSource, s, osc, slot);
  }
  static constexpr ParamKey fm_amount(uint8_t s, uint8_t osc, uint8_t slot) {
    return make(ParamKind::FmAmount, s, osc, slot);
  }
  static constexpr ParamKey fm_tz(uint8_t s, uint8_t osc) { return make(ParamKind::FmTz, s, osc); }
  static constexpr ParamKey mix_send(uint8_t s, uint8_t osc, uint8_t filter) {
    return make(ParamKind::MixSend, s, osc, filter);
  }
  static constexpr ParamKey mix_dry(uint8_t s, uint8_t osc) {
    return make(ParamKind::MixDry, s, osc);
  }
  static constexpr ParamKey mix_pan(uint8_t s, uint8_t osc) {
    return make(ParamKind::MixPan, s, osc);
  }
  static constexpr ParamKey filter_kind(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterKind, s, filter);
  }
  static constexpr ParamKey filter_freq(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterFreq, s, filter);
  }
  static constexpr ParamKey filter_res(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterRes, s, filter);
  }
  static constexpr ParamKey filter_drive(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterDrive, s, filter);
  }
  static constexpr ParamKey filter_chain(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterChain, s, filter);
  }
  static constexpr ParamKey filter_gain(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterGain, s, filter);
  }
  static constexpr ParamKey filter_pan(uint8_t s, uint8_t filter) {
    return make(ParamKind::FilterPan, s, filter);
  }
  static constexpr ParamKey lfo_shape(uint8_t s, uint8_t lfo) {
    return make(ParamKind::LfoShape, s, lfo);
  }
  static constexpr ParamKey lfo_rate(uint8_t s, uint8_t lfo) {
    return make(ParamKind::LfoRate, s, lfo);
  }
  static constexpr ParamKey lfo_humanise(uint8_t s, uint8_t lfo) {
    return make(ParamKind::LfoHumanise, s, lfo);
  }
  static constexpr ParamKey env_attack(uint8_t s, uint8_t env) {
    return make(ParamKind::EnvAttack, s, env);
  }
  static constexpr ParamKey env_decay(uint8_t s, uint8_t env) {
    return make(ParamKind::EnvDecay, s, env);
  }
  static constexpr ParamKey env_sustain(uint8_t s, uint8_t env) {
    return make(ParamKind::EnvSustain, s, env);
  }
  static constexpr ParamKey env_release(uint8_t s, uint8_t env) {
    return make(ParamKind::EnvRelease, s, env);
  }
  static constexpr ParamKey mod_amount(uint8_t s, uint8_t row) {
    return make(ParamKind::ModAmount, s, row);
  }
  static constexpr ParamKey amp_attack(uint8_t s) { return make(ParamKind::AmpAttack, s); }
  static constexpr ParamKey amp_decay(uint8_t s) { return make(ParamKind::AmpDecay, s); }
  static constexpr ParamKey amp_sustain(uint8_t s) { return make(ParamKind::AmpSustain, s); }
  static constexpr ParamKey amp_release(uint8_t s) { return make(ParamKind::AmpRelease, s); }
  static constexpr ParamKey vel_level(uint8_t s) { return make(ParamKind::VelLevel, s); }
  static constexpr ParamKey global_macro(uint8_t index) {
    return make(ParamKind::GlobalMacro, index);
  }
  static constexpr ParamKey sound_macro(uint8_t s, uint8_t index) {
    return make(ParamKind::SoundMacro, s, index);
  }

  constexpr uint32_t raw() const { return raw_; }
  constexpr ParamKind kind() const { return ParamKind(raw_ & 0xff); }
  // Byte 1: the sound, or the kit macro's index of a GlobalMacro key.
  constexpr uint8_t sound() const { return uint8_t(raw_ >> 8); }
  // Byte 2: oscillator, filter, LFO, envelope, modulation row or sound macro index.
  constexpr uint8_t part() const { return uint8_t(raw_ >> 16); }
  // Byte 3: FM slot or target filter.
  constexpr uint8_t sub() const { return uint8_t(raw_ >> 24); }

  // Every parameter in host order: per sound 171 keys, then the 16 kit macros.
  static std::span<const ParamKey, kParamCount> all();

  // The host parameter id, stable across versions.
  uint32_t id() const;
  ParamSpec spec() const;
  // The host-visible name. Fixed per key: it never follows the user's renaming of a macro.
  std::string display_name() const;
  // "Sound 1" to "Sound 6", or "Macros" for the kit macros.
  std::string group_name() const;
  // The kind and its fields for diagnostics, e.g. "FmAmount { sound: 2, osc: 1, slot: 2 }".
  std::string debug_text() const;

  friend constexpr bool operator==(ParamKey, ParamKey) = default;

 private:
  constexpr explicit ParamKey(uint32_t raw) : raw_(raw) {}

  uint32_t raw_ = 0;
};

// The range record of a key: what the host is told about the parameter.
struct ParamSpec {
  std::optional<double> smoothing_ms;  // none for stepped kinds
  double min = 0.0;
  double max = 0.0;
  bool stepped = false;
  bool logarithmic = false;
  ParamKey key;
  uint32_t id = 0;
};

}  // namespace dobrix
