/*
 * Pins the default values a patch starts from, so that a changed default shows up as a failing
 * test. The first test walks one blank sound field by field, the second checks what varies with
 * the sound's index, and the third checks the macro name helpers against literal strings. The
 * second test leans on the third: it compares names with the helper's own result, and the literals
 * there fix what that result must be.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/core/patch.h"

namespace dobrix {
namespace {

TEST(Defaults, BlankSoundEveryField) {
  const Sound s = Sound::blank(0);
  EXPECT_EQ(s.name.as_str(), "Sound 1");
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(s.color, (Rgb{246, 221, 54}));
  EXPECT_EQ(s.note, 48);
  EXPECT_EQ(s.voices, 4);
  EXPECT_EQ(s.level, 100);
  EXPECT_EQ(s.vel_level, 127);
  EXPECT_EQ(s.pan, 0);
  EXPECT_EQ(s.instability, 0);
  EXPECT_EQ(s.pressure, PressureSource::chan);
  EXPECT_FALSE(s.poly_aftertouch);
  EXPECT_EQ(s.surface, Surface::Snare);
  EXPECT_EQ(s.hand, Hand::Press);
  EXPECT_EQ(s.loud, Loud::hard);
  EXPECT_EQ(s.loud_from, LoudFrom::hand);
  EXPECT_EQ(s.amp, (Adsr{0, 40, 20, 30}));
  for (const Osc& o : s.osc) {
    EXPECT_EQ(o.wave, Wave::Sin);
    EXPECT_EQ(o.semitones, 0);
    EXPECT_EQ(o.cents, 0);
    EXPECT_EQ(o.shape, 0);
    EXPECT_FALSE(o.sample);
  }
  for (const FmRow& row : s.fm) {
    for (const FmSlot& slot : row.slots) {
      EXPECT_EQ(slot.source.kind, FmSource::Kind::Off);
      EXPECT_EQ(slot.amount, 0);
    }
    EXPECT_FALSE(row.through_zero);
  }
  // No oscillator of a blank sound reaches the output.
  for (const OscMix& m : s.mix) {
    EXPECT_EQ(m.send, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(m.dry, 0);
    EXPECT_EQ(m.pan, 0);
  }
  for (const Filter& f : s.filters) {
    EXPECT_EQ(f.kind, FilterKind::Lp24);
    // Compared exactly, with no tolerance, so a default that came out even one rounding step away
    // would fail.
    EXPECT_EQ(f.freq_hz, 18400.0f);
    EXPECT_EQ(f.res, 0);
    EXPECT_EQ(f.drive, 0);
    EXPECT_FALSE(f.chain);
    EXPECT_EQ(f.gain, 127);
    EXPECT_EQ(f.pan, 0);
  }
  for (const Lfo& l : s.lfo) {
    EXPECT_EQ(l.shape, LfoShape::Sin);
    EXPECT_FALSE(l.sync);
    EXPECT_EQ(l.rate, 64);
    EXPECT_EQ(l.division, Division::N1_4);
    EXPECT_EQ(l.humanise, 0);
    EXPECT_TRUE(l.reset);
  }
  // Unlike the amp envelope above, which has non-zero times and levels, these start at all zeros.
  for (const Adsr& e : s.env) EXPECT_EQ(e, (Adsr{0, 0, 0, 0}));
  for (const ModSlot& m : s.mods) {
    EXPECT_EQ(m.source.kind, ModSourceKind::Off);
    // The controller number is a plain value of 1 even while the source is Off, whereas a macro's
    // cc below tests as unset.
    EXPECT_EQ(m.cc, 1);
    EXPECT_EQ(m.dest.kind, ModDestKind::Off);
    EXPECT_EQ(m.amount, 0);
    EXPECT_EQ(m.wire, 0);
  }
  for (int m = 0; m < kSoundMacros; ++m) {
    const Macro& macro = s.macros[std::size_t(m)];
    EXPECT_EQ(macro.name.as_str(), "Macro A" + std::to_string(m + 1));
    EXPECT_FALSE(macro.cc);
    EXPECT_EQ(macro.value, 0);
  }
  EXPECT_TRUE(s.macro_glide.is_instant());
  for (const auto& snap : s.macro_snaps) EXPECT_FALSE(snap);
  EXPECT_FALSE(s.macro_zero_cc);
  for (const auto& cc : s.macro_snap_cc) EXPECT_FALSE(cc);
}

TEST(Defaults, PerPadFields) {
  // Indexed by sound without a bounds check, so kSounds must not exceed the six colours listed
  // here.
  const std::vector<Rgb> palette = {{246, 221, 54},  {158, 247, 253}, {255, 125, 111},
                                    {159, 255, 127}, {186, 118, 255}, {255, 87, 185}};
  for (int i = 0; i < kSounds; ++i) {
    const Sound s = Sound::blank(i);
    EXPECT_EQ(s.color, palette[std::size_t(i)]) << i;
    // Notes rise by one per sound from 48, so index 5 gives 53.
    EXPECT_EQ(s.note, 48 + i) << i;
    EXPECT_EQ(s.name.as_str(), "Sound " + std::to_string(i + 1)) << i;
    EXPECT_EQ(s.macros[0].name.as_str(), sound_macro_name(i, 0)) << i;
  }
}

TEST(Defaults, MacroNames) {
  struct Case {
    std::string got, expected;
  };
  // Indices are zero-based and the names one-based: (2, 0) gives C1. The letter stops at Z, so 25
  // and 30 both give Z1. Global numbers are padded to two digits, as in G09 and G10.
  const std::vector<Case> cases = {
      {sound_macro_name(0, 0), "Macro A1"},  {sound_macro_name(0, 7), "Macro A8"},
      {sound_macro_name(2, 0), "Macro C1"},  {sound_macro_name(24, 1), "Macro Y2"},
      {sound_macro_name(25, 0), "Macro Z1"}, {sound_macro_name(30, 0), "Macro Z1"},
      {global_macro_name(0), "Macro G01"},   {global_macro_name(8), "Macro G09"},
      {global_macro_name(9), "Macro G10"},   {global_macro_name(15), "Macro G16"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  const auto macros = default_global_macros();
  for (int k = 0; k < kKitMacros; ++k) {
    EXPECT_EQ(macros[std::size_t(k)].name.as_str(), global_macro_name(k));
    EXPECT_EQ(macros[std::size_t(k)].value, 0);
    EXPECT_FALSE(macros[std::size_t(k)].cc);
  }
}

}  // namespace
}  // namespace dobrix
