/*
 * Turns a modulation source or destination into its short label. Two switches over the kind choose
 * between a fixed text and a printf format, and the formats go through `print`, mostly by way of a
 * helper that shifts an index to count from 1. Kinds that match no case end in "--".
 */
#include "instrument/ui/strings/modulation.h"


#include "instrument/ui/strings/print.h"

namespace dobrix::strings::modulation {
namespace {

// The controllers that have a name of their own.
std::string controller(std::uint8_t cc) {
  // Numbers without a name are padded to at least two digits: 5 gives "CC 05", 127 gives "CC 127".
  switch (cc) {
    case 1:
      return "Modwheel";
    case 2:
      return "Breath";
    case 4:
      return "Foot";
    case 7:
      return "Volume";
    case 10:
      return "Pan";
    case 11:
      return "Expr";
    case 64:
      return "Sustain";
    default:
      return print("CC %02u", static_cast<unsigned>(cc));
  }
}

// `format` with one index counted from 1.
std::string numbered(const char* format, std::uint8_t index) {
  // `format` must hold exactly one unsigned conversion, since one unsigned argument is passed. The
  // sum is made in unsigned, so index 255 shows as 256 and does not wrap to 0.
  return print(format, static_cast<unsigned>(index) + 1u);
}

}  // namespace

std::string source(ModSourceKind kind, std::uint8_t index, std::uint8_t cc) {
  switch (kind) {
    case ModSourceKind::Off:
      return "--";
    case ModSourceKind::Velocity:
      return "Vel";
    case ModSourceKind::Note:
      return "Note";
    case ModSourceKind::Aftertouch:
      return "A.Touch";
    case ModSourceKind::Poly:
      return "Poly";
    case ModSourceKind::Mpe:
      return "MPE";
    case ModSourceKind::PitchBend:
      return "Bend";
    case ModSourceKind::Gate:
      return "Gate";
    case ModSourceKind::Cc:
      // The one kind that reads `cc`; `index` plays no part in it.
      return controller(cc);
    case ModSourceKind::Random:
      return "Random";
    case ModSourceKind::Lfo:
      return numbered("LFO %u", index);
    case ModSourceKind::Env:
      return numbered("ENV %u", index);
    case ModSourceKind::AmpEnv:
      return "ENV Amp";
    case ModSourceKind::Osc:
      return numbered("OSC %u", index);
    case ModSourceKind::Global:
      // Kit macros carry a "G" and two digits, so index 2 gives "Macro G03", while a sound macro
      // with the same index gives "Macro 3".
      return numbered("Macro G%02u", index);
    case ModSourceKind::Sound:
      return numbered("Macro %u", index);
  }
  // Reached by values outside the listed kinds. With no default in the switch, a compiler can warn
  // when a new kind has no case.
  return "--";
}

std::string dest(ModDest d) {
  switch (d.kind) {
    case ModDestKind::Off:
      return "--";
    case ModDestKind::OscPitch:
      return numbered("OSC %u Pitch", d.index);
    case ModDestKind::OscShape:
      return numbered("OSC %u Shape", d.index);
    case ModDestKind::FmAmount:
      // Two indices, so `numbered` does not fit; 1u keeps both sums unsigned for %u. Index 0 with
      // sub 2 gives "FM O1/3 Amp".
      return print("FM O%u/%u Amp", d.index + 1u, d.sub + 1u);
    case ModDestKind::MixerSend:
      // The arrow is one character but takes three bytes in UTF-8, and the limit in `print` counts
      // bytes.
      return print("MIX O%u \u2192 F%u", d.index + 1u, d.sub + 1u);
    case ModDestKind::MixerDry:
      return numbered("MIX O%u Dry", d.index);
    case ModDestKind::MixerPan:
      return numbered("MIX O%u Pan", d.index);
    case ModDestKind::FilterFreq:
      return numbered("FLT %u Freq", d.index);
    case ModDestKind::FilterRes:
      return numbered("FLT %u Res", d.index);
    case ModDestKind::FilterDrive:
      return numbered("FLT %u Drive", d.index);
    case ModDestKind::FilterGain:
      return numbered("FLT %u Gain", d.index);
    case ModDestKind::FilterPan:
      return numbered("FLT %u Pan", d.index);
    case ModDestKind::LfoRate:
      return numbered("LFO %u Rate", d.index);
    case ModDestKind::LfoHumanise:
      return numbered("LFO %u Hum", d.index);
    case ModDestKind::LfoDepth:
      return numbered("LFO %u Depth", d.index);
    case ModDestKind::EnvAttack:
      return numbered("ENV %u Attack", d.index);
    case ModDestKind::EnvDecay:
      return numbered("ENV %u Decay", d.index);
    case ModDestKind::EnvSustain:
      return numbered("ENV %u Sustain", d.index);
    case ModDestKind::EnvRelease:
      return numbered("ENV %u Release", d.index);
    case ModDestKind::AmpAttack:
      // The amp envelope's labels carry no number, so `d.index` is ignored for them.
      return "AMP Attack";
    case ModDestKind::AmpDecay:
      return "AMP Decay";
    case ModDestKind::AmpSustain:
      return "AMP Sustain";
    case ModDestKind::AmpRelease:
      return "AMP Release";
    case ModDestKind::AmpLevel:
      return "AMP Level";
    case ModDestKind::AmpPan:
      return "AMP Pan";
    case ModDestKind::ModAmount:
      return numbered("MOD %u Amt", d.index);
  }
  return "--";
}

}  // namespace dobrix::strings::modulation
