#pragma once

// The kit and sound records: plain values that the engine renders, the editor edits and the
// documents store. Everything is held inline except samples, which are shared, so that copying a
// whole kit (as the audio thread does on every change) allocates nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/utils/function_ref.h"
#include "instrument/core/name.h"
#include "instrument/core/sample.h"

namespace varne {
class FileMemo;
}

namespace dobrix {

class JsonWriter;
class JsonNode;

inline constexpr int kSounds = 6;
inline constexpr int kOscs = 4;
inline constexpr int kFmSlots = 3;
inline constexpr int kFilters = 4;
inline constexpr int kLfos = 4;
inline constexpr int kEnvs = 4;
inline constexpr int kModSlots = 32;
inline constexpr int kSoundMacros = 8;
inline constexpr int kKitMacros = 16;
inline constexpr int kSnapshots = 4;

// Enumerations: a variant's index is its position here, and it is what engine tables, menus and
// parameter values count with.
enum class Wave : uint8_t { Sin, Sqr, Saw, Tri, White, Pink, Wav, Phy, Phx };
enum class FilterKind : uint8_t {
  Lp24,
  Lp12,
  Hp24,
  Hp12,
  Bp12,
  Nc12,
  Lpac,
  Lpob,
  Lpms,
  Lppg,
  CmbPos,
  CmbNeg
};
enum class LfoShape : uint8_t { Sin, Sqr, Ramp, Saw, Tri, Sh, Sg };
enum class Division : uint8_t {
  N1_16,
  N1_8,
  N1_4,
  N1_2,
  N1_1,
  N2_1,
  N4_1,
  N3_2,
  N3_4,
  N1_4d,
  N1_8d,
  N1_4t,
  N1_8t
};
enum class Hand : uint8_t { Press, Rise };
enum class Loud : uint8_t { drop, hard, soft };
enum class LoudFrom : uint8_t { hand, chan, poly, mpe, vel };
enum class PressureSource : uint8_t { chan, poly, mpe };
enum class Surface : uint8_t { Rim, Snare, Tom, Hat, Pad };
enum class FmLaw : uint8_t { Linear, Exp };

inline constexpr int kWaves = 9;
inline constexpr int kFilterKinds = 12;
inline constexpr int kLfoShapes = 7;
inline constexpr int kDivisions = 13;

// The input of one FM slot: nothing, or oscillator `index` with a depth law.
struct FmSource {
  enum class Kind : uint8_t { Off, Osc };

  Kind kind = Kind::Off;
  uint8_t index = 0;
  FmLaw law = FmLaw::Linear;

  static constexpr FmSource off() { return {}; }
  static constexpr FmSource osc(uint8_t osc_index, FmLaw fm_law) {
    return {Kind::Osc, osc_index, fm_law};
  }

  // The nine choices of the editor's FM source menu; a choice's position is also the value of
  // the FM slot's host parameter.
  static std::array<FmSource, 9> menu();

  // Only the payload of the variant counts.
  constexpr bool operator==(const FmSource& o) const {
    return kind == o.kind && (kind == Kind::Off || (index == o.index && law == o.law));
  }
};

// How snapshot recalls and zero-all move the macros: at once, or over a note division. One byte,
// 255 for instant, so that an instant glide carries no stale division.
struct MacroGlide {
  static constexpr uint8_t kInstant = 255;

  uint8_t raw = kInstant;

  static constexpr MacroGlide instant() { return {}; }
  static constexpr MacroGlide over(Division d) { return {uint8_t(d)}; }
  constexpr bool is_instant() const { return raw == kInstant; }
  constexpr Division division() const { return Division(raw); }

  bool operator==(const MacroGlide&) const = default;
};

enum class ModSourceKind : uint8_t {
  Off,
  Velocity,
  Note,
  Aftertouch,
  Poly,
  Mpe,
  PitchBend,
  Gate,
  Cc,
  Random,
  Lfo,
  Env,
  AmpEnv,
  Osc,
  Global,
  Sound
};
inline constexpr int kModSourceKinds = 16;

struct ModSourceChoice;

// What a modulation slot reads. `index` counts only for Lfo, Env, Osc, Global and Sound; the
// controller of a Cc source lives in the slot.
struct ModSource {
  ModSourceKind kind = ModSourceKind::Off;
  uint8_t index = 0;

  static constexpr ModSource of(ModSourceKind k, uint8_t i = 0) { return {k, i}; }
  constexpr bool has_index() const {
    switch (kind) {
      case ModSourceKind::Lfo:
      case ModSourceKind::Env:
      case ModSourceKind::Osc:
      case ModSourceKind::Global:
      case ModSourceKind::Sound:
        return true;
      default:
        return false;
    }
  }

  // The 149 choices of the editor's source menu.
  static std::array<ModSourceChoice, 149> menu();

  constexpr bool operator==(const ModSource& o) const {
    return kind == o.kind && (!has_index() || index == o.index);
  }
};

// One item of the source menu: the slot's new source and controller number (0 unless Cc).
struct ModSourceChoice {
  ModSource source;
  uint8_t cc = 0;
  bool operator==(const ModSourceChoice&) const = default;
};

enum class ModDestKind : uint8_t {
  Off,
  OscPitch,
  OscShape,
  FmAmount,
  MixerSend,
  MixerDry,
  MixerPan,
  FilterFreq,
  FilterRes,
  FilterDrive,
  FilterGain,
  FilterPan,
  LfoRate,
  LfoHumanise,
  LfoDepth,
  EnvAttack,
  EnvDecay,
  EnvSustain,
  EnvRelease,
  AmpAttack,
  AmpDecay,
  AmpSustain,
  AmpRelease,
  AmpLevel,
  AmpPan,
  ModAmount
};
inline constexpr int kModDestKinds = 26;

// What a modulation slot changes. `index` is the oscillator, filter, LFO, envelope or slot;
// `sub` is the FM slot of FmAmount and the filter of MixerSend.
struct ModDest {
  ModDestKind kind = ModDestKind::Off;
  uint8_t index = 0;
  uint8_t sub = 0;

  static constexpr ModDest of(ModDestKind k, uint8_t i = 0) { return {k, i, 0}; }
  static constexpr ModDest fm_amount(uint8_t osc, uint8_t slot) {
    return {ModDestKind::FmAmount, osc, slot};
  }
  static constexpr ModDest mixer_send(uint8_t osc, uint8_t filter) {
    return {ModDestKind::MixerSend, osc, filter};
  }

  // The targets offered to slot k: every target but slot k's own amount.
  static std::vector<ModDest> menu(int k);

  // What a target carries besides its kind: nothing (Off and the amplitude targets), one index,
  // or two (FmAmount and MixerSend).
  enum class Payload : uint8_t { None, Index, Pair };
  static constexpr Payload payload_of(ModDestKind k) {
    switch (k) {
      case ModDestKind::Off:
      case ModDestKind::AmpAttack:
      case ModDestKind::AmpDecay:
      case ModDestKind::AmpSustain:
      case ModDestKind::AmpRelease:
      case ModDestKind::AmpLevel:
      case ModDestKind::AmpPan:
        return Payload::None;
      case ModDestKind::FmAmount:
      case ModDestKind::MixerSend:
        return Payload::Pair;
      default:
        return Payload::Index;
    }
  }

  // Same kind and the payload that kind carries.
  constexpr bool eq(const ModDest& o) const {
    if (kind != o.kind) return false;
    switch (payload_of(kind)) {
      case Payload::None:
        return true;
      case Payload::Index:
        return index == o.index;
      case Payload::Pair:
        return index == o.index && sub == o.sub;
    }
    return false;
  }
  constexpr bool operator==(const ModDest& o) const { return eq(o); }
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Envelope stages on the 0..127 scale; times through the ADSR time table, sustain as level/127.
struct Adsr {
  int32_t attack = 0;
  int32_t decay = 0;
  int32_t sustain = 0;
  int32_t release = 0;

  // Seconds the envelope sounds after a trigger: attack and decay, then, with a sustain above
  // the floor, the release's exponential fall from the sustain level to silence (single
  // precision throughout).
  float ring_seconds() const;

  bool operator==(const Adsr&) const = default;
};

struct Osc {
  Wave wave = Wave::Sin;
  int32_t semitones = 0;  // -60..60
  int32_t cents = 0;      // -100..100
  int32_t shape = 0;
  // What the Wav wave plays; may be set while another wave is chosen.
  std::shared_ptr<const Sample> sample;

  bool operator==(const Osc& o) const;
};

struct FmSlot {
  FmSource source;
  int32_t amount = 0;
  bool operator==(const FmSlot&) const = default;
};

// FM row i holds the three FM inputs of oscillator i.
struct FmRow {
  std::array<FmSlot, kFmSlots> slots{};
  bool through_zero = false;
  bool operator==(const FmRow&) const = default;
};

// Mixer strip of one oscillator.
struct OscMix {
  std::array<int32_t, kFilters> send{};
  int32_t dry = 0;
  int32_t pan = 0;
  bool operator==(const OscMix&) const = default;
};

struct Filter {
  FilterKind kind = FilterKind::Lp24;
  float freq_hz = 18400.0f;  // 20..20000
  int32_t res = 0;
  int32_t drive = 0;
  // When set, the output goes, scaled by `gain`, into that filter instead of the sound's output.
  std::optional<uint8_t> chain;
  int32_t gain = 127;
  int32_t pan = 0;
  bool operator==(const Filter&) const = default;
};

struct Lfo {
  LfoShape shape = LfoShape::Sin;
  bool sync = false;
  int32_t rate = 64;
  Division division = Division::N1_4;
  int32_t humanise = 0;
  bool reset = true;
  bool operator==(const Lfo&) const = default;
};

struct ModSlot {
  ModSource source;
  uint8_t cc = 1;  // read when the source is Cc, kept otherwise
  ModDest dest;
  int32_t amount = 0;  // -127..127
  uint8_t wire = 0;    // cable number in the editor's wire view, 0 = no cable
  bool operator==(const ModSlot&) const = default;
};

struct Macro {
  Name name;
  std::optional<uint8_t> cc;  // 1..127 once clamped
  int32_t value = 0;

  // The trimmed name, or `fallback` when that is empty.
  std::string shown(std::string_view fallback) const;

  bool operator==(const Macro&) const = default;
};

struct Mixer {
  std::array<bool, kSounds> mute{};
  int32_t master = 100;
  bool soft_clip = false;
  bool operator==(const Mixer&) const = default;
};

template <int N>
using Snapshots = std::array<std::optional<std::array<int32_t, N>>, kSnapshots>;
using SnapCcs = std::array<std::optional<uint8_t>, kSnapshots>;

// One drum sound. Member defaults are those of a blank sound; name, colour and note depend on
// the pad and are set by Sound::blank.
struct Sound {
  Name name;
  Rgb color;
  uint8_t note = 48;
  uint8_t voices = 4;
  int32_t level = 100;
  int32_t vel_level = 127;
  int32_t pan = 0;
  int32_t instability = 0;
  PressureSource pressure = PressureSource::chan;
  bool poly_aftertouch = false;  // legacy, read only; clamp folds it into `pressure`
  Surface surface = Surface::Snare;
  Hand hand = Hand::Press;
  Loud loud = Loud::hard;
  LoudFrom loud_from = LoudFrom::hand;
  Adsr amp{0, 40, 20, 30};
  std::array<Osc, kOscs> osc{};
  std::array<FmRow, kOscs> fm{};
  std::array<OscMix, kOscs> mix{};
  std::array<Filter, kFilters> filters{};
  std::array<Lfo, kLfos> lfo{};
  std::array<Adsr, kEnvs> env{};
  std::array<ModSlot, kModSlots> mods{};
  std::array<Macro, kSoundMacros> macros{};
  MacroGlide macro_glide;
  Snapshots<kSoundMacros> macro_snaps{};
  std::optional<uint8_t> macro_zero_cc;
  SnapCcs macro_snap_cc{};

  // The blank sound of pad i (0..5).
  static Sound blank(int i);

  void clamp();
  // Gives every sound macro with an empty trimmed name its default name for pad s.
  void fill_macro_names(int s);
  // Copies every slot of `old_sound` driven by a kit macro into this sound, position by position.
  void keep_global_routes(const Sound& old_sound);

  // Reads the WAV file of every oscillator whose sample has a path but no frames, joining a
  // relative path to `base` (skipped without one). A file that cannot be loaded leaves the
  // sample without frames under the resolved path. True when any sample was replaced. With
  // `failed`, a file that could not be loaded is remembered there and read again only once it
  // changed (for callers that try every frame).
  bool load_sample_files(const std::optional<std::filesystem::path>& base,
                         varne::FileMemo* failed = nullptr);
  // The same with another reader of the files: given the sample and the resolved path, it gives
  // the new sample, or null to keep the old one.
  using SampleLoader = varne::FnRef<std::shared_ptr<const Sample>(
      const Sample& old, const std::filesystem::path& resolved)>;
  bool load_sample_files(const std::optional<std::filesystem::path>& base, SampleLoader load);
  bool adopt_samples(const std::optional<std::filesystem::path>& base,
                     varne::FileMemo* failed = nullptr) {
    return load_sample_files(base, failed);
  }

  // The sound object of sound and kit documents. Reading clamps nothing and gives false when the
  // value is not a sound, leaving `out` as it was.
  void serialize(JsonWriter& w) const;
  static bool deserialize(JsonNode v, Sound& out);

  // The sound file: {"version":3,"sound":...}, compact. Kit-macro routes are left out: they
  // belong to the pad, not to the sound.
  static std::string to_json(const Sound& sound);
  // Versions 1 to 3 and "v1"; the sound comes back clamped. Nothing for any other text.
  static std::optional<Sound> from_json(std::string_view text);

  bool operator==(const Sound&) const = default;
};

std::array<Macro, kKitMacros> default_global_macros();

// The kit, the instrument's one document.
struct Patch {
  uint32_t version = 3;
  std::array<Sound, kSounds> sounds{};
  Mixer mixer;
  bool clock_override = false;
  int32_t clock_bpm = 120;
  uint8_t midi_channel = 0;  // 0 = all channels
  std::array<Macro, kKitMacros> macros = default_global_macros();
  MacroGlide macro_glide;
  Snapshots<kKitMacros> macro_snaps{};
  std::optional<uint8_t> macro_zero_cc;
  SnapCcs macro_snap_cc{};

  // The built-in kit, which is also the default kit of every holder and editor: six blank
  // sounds overlaid with the factory "1 simple" sounds. Built once; every call returns a copy.
  static Patch initial();

  // The kit text: compact, version 3 whatever the kit's own version; "{}" if writing failed.
  static std::string to_json(const Patch& kit);
  // A kit of version 1 to 3, clamped; nothing on any error.
  static std::optional<Patch> from_json(std::string_view text);

  void clamp();
  // Sound::adopt_samples on every sound; true when any of them changed.
  bool adopt_samples(const std::optional<std::filesystem::path>& base,
                     varne::FileMemo* failed = nullptr);
  bool adopt_samples(const std::optional<std::filesystem::path>& base, Sound::SampleLoader load);

  // Frames the kit keeps sounding after its last note at `rate` (48000 unless finite and above
  // 1): the longest amplitude envelope's ring time, rounded up; saturated at 4294967295, and 0
  // for no time.
  uint32_t tail_samples(float rate) const;

  bool operator==(const Patch&) const = default;
};

// Pad colours of the blank sounds.
inline constexpr std::array<Rgb, kSounds> kPalette{{
    {246, 221, 54},
    {158, 247, 253},
    {255, 125, 111},
    {159, 255, 127},
    {186, 118, 255},
    {255, 87, 185},
}};

void clamp_macro(Macro& macro);

// "Macro A1" for sound 0, macro 0; sounds from 25 on all use the letter Z.
std::string sound_macro_name(int s, int m);
// "Macro G01" to "Macro G16".
std::string global_macro_name(int k);

}  // namespace dobrix
