/*
 * Pins the order of the choice lists for FM sources, modulation sources and modulation
 * destinations, and the text shown for a macro. Each list is fetched from its static menu() and
 * compared at chosen positions, mostly where one group of entries gives way to the next. The two
 * modulation lists also have their sizes checked and are scanned for entries that must be missing
 * or appear just once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "instrument/core/patch.h"

namespace dobrix {
namespace {

TEST(Menus, FmSources) {
  const auto items = FmSource::menu();
  EXPECT_EQ(items[0], FmSource::off());
  // Each oscillator takes two neighbouring entries, linear before exponential: oscillator 3 sits
  // at 7 and 8.
  for (uint8_t o = 0; o < 4; ++o) {
    EXPECT_EQ(items[1 + 2 * o], FmSource::osc(o, FmLaw::Linear)) << int(o);
    EXPECT_EQ(items[2 + 2 * o], FmSource::osc(o, FmLaw::Exp)) << int(o);
  }
}

TEST(Menus, ModSources) {
  using K = ModSourceKind;
  const auto items = ModSource::menu();
  ASSERT_EQ(items.size(), 149u);
  struct Case {
    std::size_t position;  // counted from 1, as the menu shows it
    ModSourceChoice expected;
  };
  // Counting up from controller 12 at item 35 would put 64 at item 87, but 64 already stands at
  // item 15, so item 87 holds 65 and item 149 holds 127.
  const std::vector<Case> cases = {
      {1, {ModSource::of(K::Off), 0}},     {8, {ModSource::of(K::Gate), 0}},
      {9, {ModSource::of(K::Cc), 1}},      {15, {ModSource::of(K::Cc), 64}},
      {16, {ModSource::of(K::Random), 0}}, {17, {ModSource::of(K::Lfo, 0), 0}},
      {25, {ModSource::of(K::AmpEnv), 0}}, {29, {ModSource::of(K::Osc, 3), 0}},
      {30, {ModSource::of(K::Cc), 3}},     {34, {ModSource::of(K::Cc), 9}},
      {35, {ModSource::of(K::Cc), 12}},    {87, {ModSource::of(K::Cc), 65}},
      {149, {ModSource::of(K::Cc), 127}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items[c.position - 1], c.expected) << "item " << c.position;
    // Compared separately so that a wrong index shows up by itself, whatever equality takes into
    // account.
    EXPECT_EQ(items[c.position - 1].source.index, c.expected.source.index) << c.position;
  }
  std::vector<int> seen(128, 0);
  for (const ModSourceChoice& item : items) {
    EXPECT_NE(item.source.kind, K::Global);
    EXPECT_NE(item.source.kind, K::Sound);
    if (item.source.kind == K::Cc)
      ++seen[item.cc];
    else
      EXPECT_EQ(item.cc, 0);
  }
  // Controller 0 is never offered and 1 to 127 appear once each, which leaves 149 - 127 = 22
  // entries for the other kinds.
  EXPECT_EQ(seen[0], 0);
  for (int cc = 1; cc < 128; ++cc) EXPECT_EQ(seen[std::size_t(cc)], 1) << "controller " << cc;
}

TEST(Menus, ModDests) {
  using K = ModDestKind;
  // The first, an inner and the last slot, since the slot decides which amount is left out.
  for (int k : {0, 5, 31}) {
    const auto items = ModDest::menu(k);
    ASSERT_EQ(items.size(), 130u) << k;
    EXPECT_EQ(items[0], ModDest{});
    EXPECT_EQ(items[1], ModDest::of(K::OscPitch, 0));
    EXPECT_EQ(items[8], ModDest::of(K::OscShape, 3));
    EXPECT_EQ(items[9], ModDest::fm_amount(0, 0));
    // Three amounts per oscillator, starting at 9: 9 + 3 * 3 + 2 = 20.
    EXPECT_EQ(items[20], ModDest::fm_amount(3, 2));
    EXPECT_EQ(items[21], ModDest::mixer_send(0, 0));
    EXPECT_EQ(items[25], ModDest::of(K::MixerDry, 0));
    EXPECT_EQ(items[26], ModDest::of(K::MixerPan, 0));
    EXPECT_EQ(items[45], ModDest::of(K::FilterFreq, 0));
    EXPECT_EQ(items[65], ModDest::of(K::LfoRate, 0));
    EXPECT_EQ(items[77], ModDest::of(K::EnvAttack, 0));
    EXPECT_EQ(items[93], ModDest::of(K::AmpAttack));
    EXPECT_EQ(items[98], ModDest::of(K::AmpPan));
    // The slot's own amount is never offered; the others follow in rising order.
    std::vector<int> amounts;
    // Amounts fill the tail from 99: 31 of them, the slot's own being left out of 32, make 130
    // items.
    for (std::size_t i = 99; i < items.size(); ++i) {
      ASSERT_EQ(items[i].kind, K::ModAmount);
      amounts.push_back(items[i].index);
    }
    EXPECT_EQ(std::count(amounts.begin(), amounts.end(), k), 0) << k;
    EXPECT_TRUE(std::is_sorted(amounts.begin(), amounts.end()));
  }
  EXPECT_EQ(ModDest::menu(0).back(), ModDest::of(K::ModAmount, 31));
  EXPECT_EQ(ModDest::menu(0)[99], ModDest::of(K::ModAmount, 1));
  EXPECT_EQ(ModDest::menu(31).back(), ModDest::of(K::ModAmount, 30));
  // Slot 32 does not exist, so nothing is left out: 99 + 32 = 131.
  EXPECT_EQ(ModDest::menu(32).size(), 131u);
}

TEST(Menus, MacroShown) {
  Macro m;
  // A name of spaces alone counts as unset and gives the fallback; otherwise the outer spaces are
  // trimmed.
  m.name = Name::capped("   ", 10);
  EXPECT_EQ(m.shown("Macro A1"), "Macro A1");
  m.name = Name::capped(" Cutoff ", 10);
  EXPECT_EQ(m.shown("x"), "Cutoff");
  // A name that reads like a default is still shown as it is, not replaced by the fallback.
  m.name = Name::capped("Macro A1", 10);
  EXPECT_EQ(m.shown("fallback"), "Macro A1");
}

}  // namespace
}  // namespace dobrix
