/*
 * Checks the modulation labels and the dialog sentences against the exact text expected. Each test
 * fills a table of cases and compares them in a loop, so a new case is usually one more row. The
 * source test also compares the kit macro labels with the names the core gives them, which ties
 * two separately written texts together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instrument/core/macro_names.h"
#include "instrument/core/patch.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/strings/modulation.h"

namespace dobrix::strings {
namespace {

// One call of `modulation::source` and its expected label. All three arguments are given even
// where the kind ignores some of them, so that rows can show that an unused one has no effect.
struct SourceCase {
  ModSourceKind kind;
  std::uint8_t index;
  std::uint8_t cc;
  std::string label;
};

TEST(EditorTexts, SourceLabels) {
  // The Off row passes index 3 and controller 7 to show that neither leaks into the label. The
  // last two rows cast numbers that match no listed kind, the count of kinds and 200, and expect
  // the fallback "--".
  const std::vector<SourceCase> cases = {
      {ModSourceKind::Off, 3, 7, "--"},
      {ModSourceKind::Velocity, 0, 0, "Vel"},
      {ModSourceKind::Note, 0, 0, "Note"},
      {ModSourceKind::Aftertouch, 0, 0, "A.Touch"},
      {ModSourceKind::Poly, 0, 0, "Poly"},
      {ModSourceKind::Mpe, 0, 0, "MPE"},
      {ModSourceKind::PitchBend, 0, 0, "Bend"},
      {ModSourceKind::Gate, 0, 0, "Gate"},
      {ModSourceKind::Random, 0, 0, "Random"},
      {ModSourceKind::AmpEnv, 0, 0, "ENV Amp"},
      // Controllers: the named ones, then numbers padded to two digits.
      {ModSourceKind::Cc, 0, 0, "CC 00"},
      {ModSourceKind::Cc, 0, 1, "Modwheel"},
      {ModSourceKind::Cc, 0, 2, "Breath"},
      {ModSourceKind::Cc, 0, 3, "CC 03"},
      {ModSourceKind::Cc, 0, 4, "Foot"},
      {ModSourceKind::Cc, 0, 5, "CC 05"},
      {ModSourceKind::Cc, 0, 7, "Volume"},
      {ModSourceKind::Cc, 0, 10, "Pan"},
      {ModSourceKind::Cc, 0, 11, "Expr"},
      {ModSourceKind::Cc, 0, 64, "Sustain"},
      {ModSourceKind::Cc, 0, 65, "CC 65"},
      {ModSourceKind::Cc, 0, 74, "CC 74"},
      {ModSourceKind::Cc, 0, 127, "CC 127"},
      {ModSourceKind::Cc, 9, 74, "CC 74"},  // the index does not matter
      {ModSourceKind::Velocity, 0, 64, "Vel"},  // the controller only for controller sources
      {ModSourceKind::Lfo, 0, 0, "LFO 1"},
      {ModSourceKind::Lfo, 3, 0, "LFO 4"},
      {ModSourceKind::Env, 1, 0, "ENV 2"},
      {ModSourceKind::Osc, 2, 0, "OSC 3"},
      {ModSourceKind::Global, 0, 0, "Macro G01"},
      {ModSourceKind::Global, 15, 0, "Macro G16"},
      {ModSourceKind::Sound, 0, 0, "Macro 1"},
      {ModSourceKind::Sound, 7, 0, "Macro 8"},
      {static_cast<ModSourceKind>(kModSourceKinds), 0, 0, "--"},
      {static_cast<ModSourceKind>(200), 0, 0, "--"},
  };
  // EXPECT_EQ does not stop the test, so one run reports all the rows that fail; the streamed
  // label tells which row it was.
  for (const SourceCase& c : cases) {
    EXPECT_EQ(modulation::source(c.kind, c.index, c.cc), c.label) << c.label;
  }
  // The kit macros read as their default names do.
  for (int k = 0; k < 16; ++k) {
    // Goes through indices 0 to 15, the labels "Macro G01" to "Macro G16". If either side changes
    // its wording or padding alone, this fails.
    EXPECT_EQ(modulation::source(ModSourceKind::Global, static_cast<std::uint8_t>(k), 0),
              global_macro_name(k));
  }
}

TEST(EditorTexts, DestinationLabels) {
  struct Case {
    ModDest dest;
    std::string label;
  };
  // The indices vary from row to row, so a label that ignored its index or forgot to add 1 would
  // show up. The two-index kinds use different numbers, (0, 2) for "FM O1/3 Amp" and (1, 3) for
  // the mixer send, which would reveal a swapped pair. The last row uses a kind equal to the count
  // of kinds and expects "--" whatever its indices.
  const std::vector<Case> cases = {
      {ModDest::of(ModDestKind::Off, 2), "--"},
      {ModDest::of(ModDestKind::OscPitch, 0), "OSC 1 Pitch"},
      {ModDest::of(ModDestKind::OscShape, 3), "OSC 4 Shape"},
      {ModDest::fm_amount(0, 2), "FM O1/3 Amp"},
      {ModDest::mixer_send(1, 3), "MIX O2 \u2192 F4"},
      {ModDest::of(ModDestKind::MixerDry, 2), "MIX O3 Dry"},
      {ModDest::of(ModDestKind::MixerPan, 0), "MIX O1 Pan"},
      {ModDest::of(ModDestKind::FilterFreq, 1), "FLT 2 Freq"},
      {ModDest::of(ModDestKind::FilterRes, 0), "FLT 1 Res"},
      {ModDest::of(ModDestKind::FilterDrive, 3), "FLT 4 Drive"},
      {ModDest::of(ModDestKind::FilterGain, 2), "FLT 3 Gain"},
      {ModDest::of(ModDestKind::FilterPan, 1), "FLT 2 Pan"},
      {ModDest::of(ModDestKind::LfoRate, 0), "LFO 1 Rate"},
      {ModDest::of(ModDestKind::LfoHumanise, 3), "LFO 4 Hum"},
      {ModDest::of(ModDestKind::LfoDepth, 2), "LFO 3 Depth"},
      {ModDest::of(ModDestKind::EnvAttack, 0), "ENV 1 Attack"},
      {ModDest::of(ModDestKind::EnvDecay, 1), "ENV 2 Decay"},
      {ModDest::of(ModDestKind::EnvSustain, 2), "ENV 3 Sustain"},
      {ModDest::of(ModDestKind::EnvRelease, 3), "ENV 4 Release"},
      {ModDest::of(ModDestKind::AmpAttack), "AMP Attack"},
      {ModDest::of(ModDestKind::AmpDecay), "AMP Decay"},
      {ModDest::of(ModDestKind::AmpSustain), "AMP Sustain"},
      {ModDest::of(ModDestKind::AmpRelease), "AMP Release"},
      {ModDest::of(ModDestKind::AmpLevel), "AMP Level"},
      {ModDest::of(ModDestKind::AmpPan), "AMP Pan"},
      {ModDest::of(ModDestKind::ModAmount, 31), "MOD 32 Amt"},
      {ModDest{static_cast<ModDestKind>(kModDestKinds), 1, 1}, "--"},
  };
  for (const Case& c : cases) EXPECT_EQ(modulation::dest(c.dest), c.label) << c.label;
}

TEST(EditorTexts, DialogMessages) {
  // `got` already holds the finished text, because the calls run while the table is built and not
  // in the loop below.
  struct Case {
    std::string got;
    std::string expected;
  };
  // Shared by the empty name and "wave", which must give the same sentence; "Wave" and "waves"
  // stand beside them to pin the exact match.
  const std::string unnamed = "This file has to be saved somewhere before it can be recalled.";
  // The lengths lie on both sides of a rounding step: 5.04 goes down to 5.0 and 5.06 up to 5.1. A
  // value such as 5.05 would depend on how the float stores it. The 1234.56 row shows that the
  // whole part is not limited in width.
  const std::vector<Case> cases = {
      {wav_gap::store_line("wave"), unnamed},
      {wav_gap::store_line(""), unnamed},
      {wav_gap::store_line("Wave"), "Wave has to be saved somewhere before it can be recalled."},
      {wav_gap::store_line("waves"), "waves has to be saved somewhere before it can be recalled."},
      {wav_drop::length(5.04f), "Length: 5.0 s"},
      {wav_drop::length(2.5f), "Length: 2.5 s"},
      {wav_drop::length(5.06f), "Length: 5.1 s"},
      {wav_drop::length(0.0f), "Length: 0.0 s"},
      {wav_drop::length(1234.56f), "Length: 1234.6 s"},
      {wav_drop::load_into(0), "Load the file into OSC 1"},
      {wav_drop::load_into(1), "Load the file into OSC 2"},
      {confirm::bank_used(3, "kits"), "3 already used for kits, reassign?"},
      {confirm::bank_used(127, "Drums / 808"), "127 already used for Drums / 808, reassign?"},
  };
  // No label is streamed here, since a failure prints both full sentences.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace dobrix::strings
