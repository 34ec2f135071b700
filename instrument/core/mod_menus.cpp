// The choice lists the editor offers for FM sources, modulation sources and targets.

#include <algorithm>
#include <iterator>

#include "instrument/core/patch.h"

namespace dobrix {

// The nine items are Off plus a Linear and an Exp entry for each of four oscillators, 1 + 4 * 2.
// The loop writes through n without a bounds check, so the array size has to change together with
// kOscs.
std::array<FmSource, 9> FmSource::menu() {
  std::array<FmSource, 9> items{};
  std::size_t n = 1;  // item 0 is Off
  for (uint8_t o = 0; o < kOscs; ++o) {
    items[n++] = osc(o, FmLaw::Linear);
    items[n++] = osc(o, FmLaw::Exp);
  }
  return items;
}

// The order of the add calls is the order of the list, and the size is their exact sum: 8 plain
// kinds, 7 common controllers, Random, 4 Lfo, 4 Env, AmpEnv, 4 Osc and 120 further controllers
// make 149. Adding or removing an entry means changing both sizes, because add does not check n.
std::array<ModSourceChoice, 149> ModSource::menu() {
  using K = ModSourceKind;
  std::array<ModSourceChoice, 149> items{};
  std::size_t n = 0;
  auto add = [&](K source_kind, uint8_t i = 0, uint8_t controller = 0) {
    items[n++] = {of(source_kind, i), controller};
  };
  for (K k :
       {K::Off, K::Velocity, K::Note, K::Aftertouch, K::Poly, K::Mpe, K::PitchBend, K::Gate}) {
    add(k);
  }
  // The common controllers first; the rest follow after the internal sources.
  constexpr uint8_t kCommon[] = {1, 2, 4, 7, 10, 11, 64};
  for (uint8_t cc : kCommon) add(K::Cc, 0, cc);
  add(K::Random);
  for (K k : {K::Lfo, K::Env}) {
    for (uint8_t i = 0; i < 4; ++i) add(k, i);
  }
  add(K::AmpEnv);
  for (uint8_t i = 0; i < 4; ++i) add(K::Osc, i);
  // The range 3 to 127 holds 125 numbers, and five of them (4, 7, 10, 11 and 64) are skipped as
  // already listed, which leaves 120. Controller 0 is not offered.
  for (int cc = 3; cc <= 127; ++cc) {
    if (std::find(std::begin(kCommon), std::end(kCommon), cc) == std::end(kCommon)) {
      add(K::Cc, 0, uint8_t(cc));
    }
  }
  return items;
}

std::vector<ModDest> ModDest::menu(int k) {
  using K = ModDestKind;
  std::vector<ModDest> items;
  items.reserve(131);
  items.push_back({});
  for (uint8_t o = 0; o < kOscs; ++o) {
    items.push_back(of(K::OscPitch, o));
    items.push_back(of(K::OscShape, o));
  }
  for (uint8_t o = 0; o < kOscs; ++o) {
    for (uint8_t s = 0; s < kFmSlots; ++s) items.push_back(fm_amount(o, s));
  }
  for (uint8_t o = 0; o < kOscs; ++o) {
    for (uint8_t f = 0; f < kFilters; ++f) items.push_back(mixer_send(o, f));
    items.push_back(of(K::MixerDry, o));
    items.push_back(of(K::MixerPan, o));
  }
  for (uint8_t f = 0; f < kFilters; ++f) {
    for (K kind : {K::FilterFreq, K::FilterRes, K::FilterDrive, K::FilterGain, K::FilterPan}) {
      items.push_back(of(kind, f));
    }
  }
  for (uint8_t l = 0; l < kLfos; ++l) {
    for (K kind : {K::LfoRate, K::LfoHumanise, K::LfoDepth}) items.push_back(of(kind, l));
  }
  for (uint8_t e = 0; e < kEnvs; ++e) {
    for (K kind : {K::EnvAttack, K::EnvDecay, K::EnvSustain, K::EnvRelease}) {
      items.push_back(of(kind, e));
    }
  }
  for (K kind : {K::AmpAttack, K::AmpDecay, K::AmpSustain, K::AmpRelease, K::AmpLevel, K::AmpPan}) {
    items.push_back(of(kind));
  }
  // A slot never targets its own amount.
  for (uint8_t j = 0; j < kModSlots; ++j) {
    // A k that is no slot number, such as -1, matches nothing, so every slot's amount is then
    // listed.
    if (j != k) items.push_back(of(K::ModAmount, j));
  }
  return items;
}

}  // namespace dobrix
