/*
 * Drives an engine, or a bare Mpe, with controller, note and pressure messages and checks which
 * channels become masters or members of the two zones. The table test gives sixteen channels a
 * held note and a pressure, sends a case's controllers, then reads the state back as texts of one
 * character per channel. A channel whose role changes must lose its voice's gate and its pressure,
 * so those texts also show which roles moved. The other tests check the change report of Mpe::cc
 * and how a master's pressure reaches strikes on its members.
 */
#include "instrument/core/mpe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/core/tests/engine_test_util.h"

namespace dobrix {
namespace {

using test::kTrigger;
using test::make_engine;
using test::test_kit;

// One letter per channel: '.' plain, 'M' lower master, 'N' upper master, 'l' lower member,
// 'u' upper member.
std::string roles_text(const Mpe& mpe) {
  std::string t;
  for (const MpeRole& r : mpe.roles) {
    if (r.is_plain()) t += '.';
    if (r.is_master()) t += r.zone == MpeZone::Lower ? 'M' : 'N';
    if (r.is_member()) t += r.zone == MpeZone::Lower ? 'l' : 'u';
  }
  return t;
}

// '1' for each channel that still holds a gated voice.
std::string gated_text(const Engine& e) {
  std::string t(kChannels, '0');
  // Several gated voices on one channel show as a single '1'. A voice with a channel number
  // outside the range is left out, as it would index past the text.
  for (const Voice& v : e.slots)
    if (v.active && v.gate && v.channel < kChannels) t[v.channel] = '1';
  return t;
}

// '1' for each channel whose pressure is still set.
std::string pressure_text(const Mpe& mpe) {
  std::string t;
  for (int c = 0; c < kChannels; ++c) t += mpe.pressure_set[std::size_t(c)] ? '1' : '0';
  return t;
}

struct Cc {
  uint8_t ch, n, value;
};

// Registered parameter 0/6 (the MPE configuration) with `members` on channel `ch`.
std::vector<Cc> configure(uint8_t ch, uint8_t members) {
  // 101 and 100 must come before 6: they select the parameter on this channel, and controller 6
  // then writes to whatever is selected.
  return {{ch, 101, 0}, {ch, 100, 6}, {ch, 6, members}};
}

// Keeps the order of sending, a before b. It matters where zones compete for channels, because the
// one configured later takes them from the earlier one.
std::vector<Cc> operator+(std::vector<Cc> a, const std::vector<Cc>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lower members count up from channel 1 and upper members down from channel 14. With lower 10
// followed by upper 8, the upper zone takes channels 7 to 14 and leaves the lower one 6 members, 1
// to 6.
TEST(Mpe, ZoneAndChannelMessageTable) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  // Channels 0 to 7 will play sound 0 and 8 to 15 sound 1, so eight voices each let all sixteen
  // notes sound at once.
  kit.sounds[0].voices = kit.sounds[1].voices = 8;
  kit.sounds[2].pressure = PressureSource::mpe;

  const std::string all = "1111111111111111";
  const struct {
    const char* name;
    std::vector<Cc> ccs;
    std::string roles, gated, pressure;
    // Extra steps, run on the same engine after the texts are compared; null where a case has
    // none.
    void (*more)(Engine&, const Patch&);
  } cases[] = {
      {"lower zone of 7", configure(0, 7), "Mlllllll........", "0000000011111111",
       "0000000011111111", nullptr},
      {"upper zone of 3", configure(15, 3), "............uuuN", "1111111111110000",
       "1111111111110000", nullptr},
      {"lower 10, then upper 8", configure(0, 10) + configure(15, 8),
       "Mlllllluuuuuuuu"
       "N",
       std::string(16, '0'), std::string(16, '0'), nullptr},
      {"lower 15, then upper 3: channel 15 stays a lower member",
       configure(0, 15) + configure(15, 3),
       "Mlllllllllllu"
       "uul",
       std::string(16, '0'), std::string(16, '0'),
       [](Engine& e, const Patch& k) {
         e.channel_pressure(k, 15, 0.9f);
         EXPECT_EQ(e.mpe.pressure_of(12), 0.9f);  // its master's value is channel 15's
         // Channel 5 belongs to the lower zone, whose master is channel 0, so the 0.9 must not
         // reach it.
         EXPECT_EQ(e.mpe.pressure_of(5), 0.0f);
       }},
      {"data entry 0 turns the lower zone off", configure(0, 7) + configure(0, 0),
       "................", "0000000011111111", "0000000011111111", nullptr},
      {"configuration on channel 5, or after the null parameter, changes nothing",
       configure(5, 7) +
           std::vector<Cc>{{0, 101, 0}, {0, 100, 6}, {0, 101, 127}, {0, 100, 127}, {0, 6, 7}},
       "................", all, all, nullptr},
      {"member pressure takes its master's larger value", configure(0, 7), "Mlllllll........",
       "0000000011111111", "0000000011111111",
       [](Engine& e, const Patch& k) {
         // Twelve above the trigger note plays the sound as a ricochet, which is tracked in
         // strikes, so its pressure can be read there.
         e.note_on_channel(k, 3, kTrigger[2] + 12, 1.0f);
         e.channel_pressure(k, 0, 0.8f);
         e.channel_pressure(k, 3, 0.5f);
         EXPECT_EQ(e.mpe.pressure[3], 0.5f);
         EXPECT_EQ(e.strikes[2].pressure, 0.8f);
         EXPECT_EQ(e.channel_pressure_value, 0.8f);  // the member did not set it
       }},
      {"controller values are kept whatever the channel",
       {{3, 64, 127}},
       "................",
       all,
       all,
       [](Engine& e, const Patch& k) {
         EXPECT_EQ(e.controllers[64], 1.0f);
         e.cc_channel(k, 9, 64, 0.0f);
         EXPECT_EQ(e.controllers[64], 0.0f);
       }},
      {"controller 123 releases channel 3",
       {},
       "................",
       all,
       all,
       [](Engine& e, const Patch& k) {
         e.note_on_channel(k, 3, kTrigger[3] + 12, 1.0f);
         e.cc_channel(k, 3, 123, 1.0f);
         // Channel 3 held a voice from the setup as well as the new strike, and both have to end.
         EXPECT_EQ(gated_text(e), "1110111111111111");
         EXPECT_FALSE(e.strikes[3].live);
         EXPECT_EQ(test::count_active(e, 0), 8);  // released, not cut
       }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = make_engine();
    for (uint8_t ch = 0; ch < kChannels; ++ch) {
      e->note_on_channel(kit, ch, kTrigger[ch < 8 ? 0 : 1], 1.0f);
      e->channel_pressure(kit, ch, 0.3f);
    }
    for (const Cc& m : c.ccs) e->cc_channel(kit, m.ch, m.n, float(m.value) / 127.0f);
    EXPECT_EQ(roles_text(e->mpe), c.roles);
    EXPECT_EQ(gated_text(*e), c.gated);
    EXPECT_EQ(pressure_text(e->mpe), c.pressure);
    for (int ch = 0; ch < kChannels; ++ch)
      if (c.pressure[std::size_t(ch)] == '0') {
        EXPECT_EQ(e->mpe.pressure[std::size_t(ch)], 0.0f) << ch;
      }
    if (c.more) c.more(*e, kit);
  }
}

TEST(Mpe, CcReportsChangedChannelsAndClampsTheCount) {
  const std::array<bool, kChannels> kNone{};
  Mpe mpe;
  EXPECT_EQ(mpe.cc(0, 101, 0x80), kNone);  // masked to 0
  EXPECT_EQ(mpe.rpn_msb[0], 0);
  mpe.cc(0, 100, 6);
  const auto changed = mpe.cc(0, 6, 100);  // more than 15 members: 15
  EXPECT_EQ(mpe.lower_count, 15);
  EXPECT_EQ(mpe.lower_stamp, 1u);
  // One master and fifteen members cover the sixteen channels, and each was plain before, so each
  // is reported.
  for (int c = 0; c < kChannels; ++c) EXPECT_TRUE(changed[std::size_t(c)]) << c;
  // Sent again it reconfigures (a new stamp), but no role changes.
  EXPECT_EQ(mpe.cc(0, 6, 100), kNone);
  EXPECT_EQ(mpe.lower_stamp, 2u);
  // The counter skips 0 when it wraps.
  mpe.counter = 0xFFFFFFFFu;
  // Parameter 0/6 is still selected on channel 0, so data entry alone configures again. The
  // counter steps from 0xFFFFFFFF to 0 and on to 1.
  mpe.cc(0, 6, 15);
  EXPECT_EQ(mpe.lower_stamp, 1u);
  EXPECT_EQ(mpe.cc(20, 101, 0), kNone);
}

TEST(Mpe, MasterPressureFeedsItsMembersAndChannelPressure) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].pressure = PressureSource::mpe;
  kit.sounds[1].pressure = PressureSource::mpe;
  auto e = make_engine();
  for (const Cc& m : configure(15, 2)) e->cc_channel(kit, m.ch, m.n, float(m.value) / 127.0f);
  e->note_on_channel(kit, 13, kTrigger[0] + 12, 1.0f);
  e->note_on_channel(kit, 14, kTrigger[1] + 12, 1.0f);
  e->channel_pressure(kit, 13, 0.7f);
  // Sent after both strikes have begun, the master's 0.4 still reaches them: strike 0 keeps
  // max(0.7, 0.4) = 0.7, and strike 1, with no pressure of its own, takes 0.4.
  e->channel_pressure(kit, 15, 0.4f);
  EXPECT_EQ(e->channel_pressure_value, 0.4f);
  EXPECT_EQ(e->strikes[0].pressure, 0.7f);  // its own is larger
  EXPECT_EQ(e->strikes[1].pressure, 0.4f);
  EXPECT_TRUE(e->zone_held(MpeZone::Upper));
  EXPECT_FALSE(e->zone_held(MpeZone::Lower));

  // Pitch bend is clamped and keeps no channel.
  const struct { float in, out; } bends[] = {{0.5f, 0.5f}, {-2.0f, -1.0f}, {3.0f, 1.0f}};
  for (const auto& b : bends) {
    e->pitch_bend(b.in);
    EXPECT_EQ(e->pitch_bend_value, b.out) << b.in;
  }

  // Ending the member train keeps the master's pressure while the other member's train holds
  // the zone, and forgets it with the last one.
  e->note_off_channel(kit, 13, kTrigger[0] + 12);
  EXPECT_FALSE(e->mpe.pressure_set[13]);
  EXPECT_TRUE(e->mpe.pressure_set[15]);
  e->note_off_channel(kit, 14, kTrigger[1] + 12);
  EXPECT_FALSE(e->mpe.pressure_set[15]);
  EXPECT_EQ(e->mpe.pressure[15], 0.0f);
}

}  // namespace
}  // namespace dobrix
