/*
 * Answers what a host needs to know about a parameter key: its id, range, names and place in the
 * host order. The kind byte selects a row of kKinds, which supplies range and text, while ids come
 * either from compile-time hash tables or from a packing formula. The host order is also built at
 * compile time and is independent of both the enum numbers and the ids. Static assertions tie its
 * length to the counts in the header.
 */
#include "instrument/ui/param/param_key.h"

#include <array>
#include <cassert>
#include <string_view>
#include <tuple>

#include "instrument/core/patch.h"

namespace dobrix {

namespace {

// What the tables below know of one kind. `fields` names bytes 1 to 3 in the debug text (null:
// unused); `name` is the host name with one "{}" per used byte, filled with that byte + 1.
struct KindInfo {
  const char* kind;
  std::array<const char*, 3> fields;
  const char* name;
  double min;
  double max;
  bool stepped;
};

// The highest index into the FM source menu, taken from the tuple's type alone, so menu() is not
// called. A longer menu widens the parameter's range by itself.
constexpr double kFmSourceMax = double(std::tuple_size_v<decltype(FmSource::menu())> - 1);

// Indexed by the ParamKind number, so rows must stay in enum order. A row left out would still
// compile, with the array's tail zero-filled. FilterChain runs to kFilters itself, one value more
// than there are filters, while the other choice kinds stop at their count less one. The two macro
// kinds get their host names from display_name, not from here.
constexpr std::array<KindInfo, kParamKinds> kKinds{{
    {"Level", {"sound"}, "Sound {} Level", 0, 127, false},
    {"Pan", {"sound"}, "Sound {} Pan", -63, 63, false},
    {"OscWave", {"sound", "osc"}, "Sound {} Osc {} Wave", 0, kWaves - 1, true},
    {"OscSemi", {"sound", "osc"}, "Sound {} Osc {} Pitch", -60, 60, false},
    {"OscCents", {"sound", "osc"}, "Sound {} Osc {} Cents", -100, 100, false},
    {"OscShape", {"sound", "osc"}, "Sound {} Osc {} Shape", 0, 127, false},
    {"FmSource", {"sound", "osc", "slot"}, "Sound {} Osc {} Mod {}", 0, kFmSourceMax, true},
    {"FmAmount", {"sound", "osc", "slot"}, "Sound {} Osc {} Amp {}", 0, 127, false},
    {"FmTz", {"sound", "osc"}, "Sound {} Osc {} TZ", 0, 1, true},
    {"MixSend", {"sound", "osc", "filter"}, "Sound {} Osc {} Send F{}", 0, 127, false},
    {"MixDry", {"sound", "osc"}, "Sound {} Osc {} Dry", 0, 127, false},
    {"MixPan", {"sound", "osc"}, "Sound {} Osc {} Pan", -63, 63, false},
    {"FilterKind", {"sound", "filter"}, "Sound {} Filter {} Kind", 0, kFilterKinds - 1, true},
    {"FilterFreq", {"sound", "filter"}, "Sound {} Filter {}", 20, 20000, false},
    {"FilterRes", {"sound", "filter"}, "Sound {} Filter {} Res", 0, 127, false},
    {"FilterDrive", {"sound", "filter"}, "Sound {} Filter {} Drive", 0, 127, false},
    {"FilterChain", {"sound", "filter"}, "Sound {} Filter {} Chain", 0, kFilters, true},
    {"FilterGain", {"sound", "filter"}, "Sound {} Filter {} Gain", 0, 127, false},
    {"FilterPan", {"sound", "filter"}, "Sound {} Filter {} Pan", -63, 63, false},
    {"LfoShape", {"sound", "lfo"}, "Sound {} LFO {} Shape", 0, kLfoShapes - 1, true},
    {"LfoRate", {"sound", "lfo"}, "Sound {} LFO {} Rate", 0, 127, false},
    {"LfoHumanise", {"sound", "lfo"}, "Sound {} LFO {} Humanise", 0, 127, false},
    {"EnvAttack", {"sound", "env"}, "Sound {} Env {} Attack", 0, 127, false},
    {"EnvDecay", {"sound", "env"}, "Sound {} Env {} Decay", 0, 127, false},
    {"EnvSustain", {"sound", "env"}, "Sound {} Env {} Sustain", 0, 127, false},
    {"EnvRelease", {"sound", "env"}, "Sound {} Env {} Release", 0, 127, false},
    {"ModAmount", {"sound", "slot"}, "Sound {} Mod {} Amount", -127, 127, false},
    {"AmpAttack", {"sound"}, "Sound {} Amp Attack", 0, 127, false},
    {"AmpDecay", {"sound"}, "Sound {} Amp Decay", 0, 127, false},
    {"AmpSustain", {"sound"}, "Sound {} Amp Sustain", 0, 127, false},
    {"AmpRelease", {"sound"}, "Sound {} Amp Release", 0, 127, false},
    {"VelLevel", {"sound"}, "Sound {} Vel>Lvl", 0, 127, false},
    {"GlobalMacro", {"index"}, "", 0, 127, false},
    {"SoundMacro", {"sound", "index"}, "", 0, 127, false},
}};

// Answers for a kind byte past the table, which no valid key carries.
constexpr KindInfo kUnknownKind{"Unknown", {}, "", 0, 0, false};

const KindInfo& info_of(ParamKey key) {
  // from_raw accepts any 32 bits, so the kind byte may lie past the table. Debug builds stop at
  // the assertion; with assertions off the key gets the Unknown row, whose range is 0 to 0.
  auto k = std::size_t(key.kind());
  assert(k < kKinds.size() && "parameter key of no kind");
  return k < kKinds.size() ? kKinds[k] : kUnknownKind;
}

// Host ids of the level, pan and cutoff parameters are 32-bit FNV-1a hashes of short texts, kept
// to 24 bits; hosts already store them, so they are computed here once, at compile time.
constexpr uint32_t fnv1a(uint32_t h, std::string_view text) {
  // XOR comes before the multiply, and the 32-bit product is meant to wrap. Since h is passed in,
  // hashing "s", "0" and "_level" in turn gives the same result as hashing "s0_level" at once.
  for (char c : text) {
    h ^= uint8_t(c);
    h *= 0x01000193u;
  }
  return h;
}
constexpr uint32_t kFnvBasis = 0x811c9dc5u;
constexpr uint32_t kIdMask = 0xffffff;

// Gives a single character, so d has to be 0 to 9. The hashed texts count from 0, unlike the
// display names: the first sound is "s0".
constexpr std::string_view digit(int d) { return std::string_view("0123456789").substr(d, 1); }

constexpr std::array<uint32_t, kSounds> kLevelIds = [] {
  std::array<uint32_t, kSounds> ids{};
  for (int s = 0; s < kSounds; ++s)
    ids[s] = fnv1a(fnv1a(fnv1a(kFnvBasis, "s"), digit(s)), "_level") & kIdMask;
  return ids;
}();

constexpr std::array<uint32_t, kSounds> kPanIds = [] {
  std::array<uint32_t, kSounds> ids{};
  for (int s = 0; s < kSounds; ++s)
    ids[s] = fnv1a(fnv1a(fnv1a(kFnvBasis, "s"), digit(s)), "_pan") & kIdMask;
  return ids;
}();

// The text for sound 1, filter 0 is "s1_f0". Changing any part of it would change an id that saved
// projects refer to.
constexpr std::array<std::array<uint32_t, kFilters>, kSounds> kCutoffIds = [] {
  std::array<std::array<uint32_t, kFilters>, kSounds> ids{};
  for (int s = 0; s < kSounds; ++s) {
    for (int f = 0; f < kFilters; ++f) {
      uint32_t h = fnv1a(fnv1a(kFnvBasis, "s"), digit(s));
      ids[s][f] = fnv1a(fnv1a(h, "_f"), digit(f)) & kIdMask;
    }
  }
  return ids;
}();

// Packs the key into separate fields: b3 and b2 have room for 0 to 31 each and the sound for 0 to
// 15, so ids of different keys stay apart while the bytes keep to those limits. FmAmount with
// sound 2, osc 1, slot 2 gives 12 * 16384 + 2 * 1024 + 1 * 32 + 2 = 198690. A kit macro's index
// sits in the sound field, and 15, the last one, just fits.
constexpr uint32_t formula_id(ParamKey key) {
  uint32_t b2 = key.part();
  uint32_t b3 = 0;
  switch (key.kind()) {
    case ParamKind::Level:
    case ParamKind::Pan:
    case ParamKind::AmpAttack:
    case ParamKind::AmpDecay:
    case ParamKind::AmpSustain:
    case ParamKind::AmpRelease:
    case ParamKind::VelLevel:
    case ParamKind::GlobalMacro:
      // These kinds have no part, so a stray byte 2 is kept out of the id. Byte 3 is likewise
      // ignored except for the three kinds below.
      b2 = 0;
      break;
    case ParamKind::FmSource:
    case ParamKind::FmAmount:
    case ParamKind::MixSend:
      b3 = key.sub();
      break;
    default:
      break;
  }
  return (uint32_t(key.kind()) + 5) * 16384 + uint32_t(key.sound()) * 1024 + b2 * 32 + b3;
}

struct HostOrder {
  std::array<ParamKey, kParamCount> keys{};
  std::size_t count = 0;
};

// Runs at compile time: a key too many would write past the array and fail to compile, and a key
// too few fails the assertion below. The order is its own and not the enum's; VelLevel, for
// example, is number 31 but comes second in each sound.
constexpr HostOrder kHostOrder = [] {
  HostOrder order;
  auto& keys = order.keys;
  std::size_t& n = order.count;
  for (uint8_t s = 0; s < kSounds; ++s) {
    for (ParamKey k :
         {ParamKey::level(s), ParamKey::vel_level(s), ParamKey::pan(s), ParamKey::amp_attack(s),
          ParamKey::amp_decay(s), ParamKey::amp_sustain(s), ParamKey::amp_release(s)})
      keys[n++] = k;
    for (uint8_t o = 0; o < kOscs; ++o) {
      for (ParamKey k : {ParamKey::osc_wave(s, o), ParamKey::osc_semi(s, o),
                         ParamKey::osc_cents(s, o), ParamKey::osc_shape(s, o),
                         ParamKey::fm_tz(s, o), ParamKey::mix_dry(s, o), ParamKey::mix_pan(s, o)})
        keys[n++] = k;
      // Each slot's source is directly followed by its amount; the sends come after all the slots.
      for (uint8_t slot = 0; slot < kFmSlots; ++slot) {
        keys[n++] = ParamKey::fm_source(s, o, slot);
        keys[n++] = ParamKey::fm_amount(s, o, slot);
      }
      for (uint8_t f = 0; f < kFilters; ++f) keys[n++] = ParamKey::mix_send(s, o, f);
    }
    for (uint8_t f = 0; f < kFilters; ++f) {
      for (ParamKey k :
           {ParamKey::filter_kind(s, f), ParamKey::filter_freq(s, f), ParamKey::filter_res(s, f),
            ParamKey::filter_drive(s, f), ParamKey::filter_chain(s, f), ParamKey::filter_gain(s, f),
            ParamKey::filter_pan(s, f)})
        keys[n++] = k;
    }
    for (uint8_t l = 0; l < kLfos; ++l) {
      for (ParamKey k :
           {ParamKey::lfo_shape(s, l), ParamKey::lfo_rate(s, l), ParamKey::lfo_humanise(s, l)})
        keys[n++] = k;
    }
    for (uint8_t e = 0; e < kEnvs; ++e) {
      for (ParamKey k : {ParamKey::env_attack(s, e), ParamKey::env_decay(s, e),
                         ParamKey::env_sustain(s, e), ParamKey::env_release(s, e)})
        keys[n++] = k;
    }
    for (uint8_t row = 0; row < kModSlots; ++row) keys[n++] = ParamKey::mod_amount(s, row);
    for (uint8_t m = 0; m < kSoundMacros; ++m) keys[n++] = ParamKey::sound_macro(s, m);
  }
  for (uint8_t m = 0; m < kKitMacros; ++m) keys[n++] = ParamKey::global_macro(m);
  return order;
}();
static_assert(kHostOrder.count == kParamCount);
// 171 keys for each of 6 sounds plus 16 kit macros make 1042.
static_assert(kParamsPerSound * kSounds + kKitMacros == kParamCount);

// The used bytes of a key, in byte order.
std::array<uint8_t, 3> bytes_of(ParamKey key) { return {key.sound(), key.part(), key.sub()}; }

}  // namespace

// A view of the compile-time array, so it costs no allocation and stays valid for the whole run.
std::span<const ParamKey, kParamCount> ParamKey::all() { return kHostOrder.keys; }

// Level, Pan and FilterFreq take their hashed ids from the tables; other kinds use the formula.
// The indexes are checked first because a raw key can hold any byte. A hashed kind out of range
// stops at the assertion in debug builds and otherwise falls back to the formula.
uint32_t ParamKey::id() const {
  std::size_t s = sound(), f = part();
  switch (kind()) {
    case ParamKind::Level:
      if (s < kLevelIds.size()) return kLevelIds[s];
      break;
    case ParamKind::Pan:
      if (s < kPanIds.size()) return kPanIds[s];
      break;
    case ParamKind::FilterFreq:
      if (s < kCutoffIds.size() && f < kCutoffIds[s].size()) return kCutoffIds[s][f];
      break;
    default:
      return formula_id(*this);
  }
  assert(false && "hashed parameter key out of range");
  return formula_id(*this);
}

ParamSpec ParamKey::spec() const {
  const KindInfo& info = info_of(*this);
  ParamSpec spec;
  // Stepped kinds leave the optional empty, so their choices are not smoothed.
  if (!info.stepped) spec.smoothing_ms = 12.0;
  spec.min = info.min;
  spec.max = info.max;
  spec.stepped = info.stepped;
  spec.logarithmic = kind() == ParamKind::FilterFreq;
  spec.key = *this;
  spec.id = id();
  return spec;
}

std::string ParamKey::display_name() const {
  // The macro kinds are answered before the pattern is read. For a kit macro, byte 1 is the
  // macro's index, so sound() is passed as that index.
  switch (kind()) {
    case ParamKind::GlobalMacro:
      return global_macro_name(sound());
    case ParamKind::SoundMacro:
      return "Sound " + std::to_string(sound() + 1) + " " + sound_macro_name(sound(), part());
    default:
      break;
  }
  std::string_view pattern = info_of(*this).name;
  std::array<uint8_t, 3> bytes = bytes_of(*this);
  std::string out;
  std::size_t b = 0;
  // Each turn copies the text before the next "{}", adds the next byte plus 1, and drops what was
  // handled. MixSend with bytes 0, 1, 2 gives "Sound 1 Osc 2 Send F3". A pattern may hold at most
  // three placeholders, one per byte.
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos; at = pattern.find("{}")) {
    out.append(pattern.substr(0, at));
    out += std::to_string(bytes[b++] + 1);
    pattern.remove_prefix(at + 2);
  }
  out.append(pattern);
  return out;
}

std::string ParamKey::group_name() const {
  // Tested first because byte 1 is not a sound here; kit macro 3 would otherwise be grouped under
  // "Sound 4".
  if (kind() == ParamKind::GlobalMacro) return "Macros";
  return "Sound " + std::to_string(sound() + 1);
}

std::string ParamKey::debug_text() const {
  const KindInfo& info = info_of(*this);
  std::array<uint8_t, 3> bytes = bytes_of(*this);
  std::string out = std::string(info.kind) + " {";
  const char* sep = " ";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Bytes without a field name are left out. Values are printed as stored, counting from 0, so
    // they are one lower than in the display name: Level of the first sound reads "Level { sound:
    // 0 }".
    if (!info.fields[i]) continue;
    out += sep;
    out += info.fields[i];
    out += ": ";
    out += std::to_string(bytes[i]);
    sep = ", ";
  }
  out += " }";
  return out;
}

}  // namespace dobrix
