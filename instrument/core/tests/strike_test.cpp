/*
 * Drives a test engine through note, pressure and strike calls and checks the trains of repeated
 * hits that result. A note starts a train in strikes[s], whose energy sets both the loudness of
 * its hits and the wait, in beats, until next_at; pressure can change that energy. The tests move
 * time by hand: fire_at plays the hits due by a given clock value, and tick_voices runs the voices
 * so that a hit has sounded before the next. Hits land in two voice slots per sound, A and B, and
 * much of the checking is about which slot is taken and how the other one fades.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/core/strike_train.h"
#include "instrument/core/tests/engine_test_util.h"

namespace dobrix {
namespace {

using test::fire_at;
using test::kN0;
using test::kTrigger;
using test::make_engine;
using test::newest_slot;
using test::test_kit;
using test::tick_voices;

// A note 12 above a sound's own note starts its train. This one belongs to sound 0; the other
// sounds are reached through kTrigger[s] + 12.
constexpr uint8_t kRicochet = kN0 + 12;

// Beats from the engine's clock to the next hit of sound s, so it is meaningful right after a note
// or a fire_at, before the clock moves on.
double due_in(const Engine& e, int s) { return e.strikes[std::size_t(s)].next_at - e.clock; }

// The interval is t × (1/16 + 15/16 × sqrt(e)): for e = 0.25 and t = 2 that is 2 × (0.0625 +
// 0.46875) = 1.0625. An energy below 0 counts as 0, which leaves the shortest wait, t / 16.
TEST(Strike, IntervalAndPressedEnergy) {
  const struct {
    float e, t, beats;
  } intervals[] = {{1.0f, 1.0f, 1.0f},
                   {0.0f, 1.35f, 1.35f / 16.0f},
                   {-1.0f, 0.8f, 0.05f},
                   {0.25f, 2.0f, 1.0625f}};
  for (const auto& c : intervals) EXPECT_FLOAT_EQ(interval(c.e, c.t), c.beats) << c.e;

  const struct {
    float peak, energy0, p, u;
  } pressed[] = {
      {0.0f, 0.81f, 0.0f, 0.81f},      // no pressure: the starting energy
      {0.4f, 0.81f, 0.4f, 0.36f},      // (1 - 0.4)^2
      {1.0f, 0.81f, 1.0f, 0.0f},       // full pressure: the shortest bounce
      {0.8f, 0.5f, 0.4f, 0.28f},       // eased off to half the peak: 0.04 + 0.96 × 0.25
      {0.5f, 0.81f, NAN, 0.25f},       // a NaN pressure leaves the peak
      {0.5f, -1.0f, 0.5f, 0.0f},       // a negative start counts as 0
      {0.0f, 0.3f, 0.0000005f, 0.3f},  // below the pressure limit
  };
  for (const auto& c : pressed)
    EXPECT_NEAR(press_energy(c.peak, c.energy0, c.p), c.u, 1e-6f) << c.peak << " " << c.p;
}

TEST(Strike, SnareTrainAlternatesSlotsAtAConstantInterval) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].surface = Surface::Snare;
  kit.sounds[0].loud = Loud::drop;
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  EXPECT_EQ(newest_slot(*e, 0), Engine::kStrikeA);
  EXPECT_EQ(e->slot(0, Engine::kStrikeA).velocity, 1.0f);
  // At full velocity the snare's energy is 0.86 squared, so the wait is 0.0625 + 0.9375 × 0.86 =
  // 0.86875 beats. With no pressure the energy never drops, and the same number returns after each
  // hit.
  EXPECT_NEAR(due_in(*e, 0), 0.86875, 1e-6);

  const int expected[] = {Engine::kStrikeB, Engine::kStrikeA, Engine::kStrikeB};
  for (int i = 0; i < 3; ++i) {
    // The last hit has to sound before the next one. A hit that hasn't produced a sample is killed
    // and its slot reused, which would break the A/B alternation.
    tick_voices(*e, kit, 200);
    fire_at(*e, kit, e->strikes[0].next_at - 1e-9);  // not due yet
    EXPECT_EQ(e->strikes[0].hits, i) << i;
    fire_at(*e, kit, e->strikes[0].next_at);
    EXPECT_EQ(e->strikes[0].hits, i + 1) << i;
    const int now = newest_slot(*e, 0);
    const int older = now == Engine::kStrikeA ? Engine::kStrikeB : Engine::kStrikeA;
    EXPECT_EQ(now, expected[i]) << i;
    EXPECT_NEAR(e->slot(0, now).velocity, 0.86f, 1e-6f) << i;
    // Taking one slot starts the fade of the other, so the two hits overlap briefly instead of
    // cutting off.
    EXPECT_EQ(e->slot(0, older).fade_left, 48u) << i;
    EXPECT_NEAR(due_in(*e, 0), 0.86875, 1e-6) << i;
  }
}

TEST(Strike, RimIntervalAtHalfVelocity) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].surface = Surface::Rim;
  auto e = make_engine();
  // A clock other than 0 shows that the first due time counts from the moment of the note.
  e->clock = 3.5;
  e->note_on_channel(kit, 0, kRicochet, 0.5f);
  // Rim scales velocity by 0.95, so 0.5 gives 0.475 and an energy of 0.475 squared, 0.225625. The
  // wait is then (0.0625 + 0.9375 × 0.475) × 0.35 = 0.177734 beats.
  EXPECT_NEAR(due_in(*e, 0), 0.177734, 1e-6);
  EXPECT_FLOAT_EQ(e->strikes[0].energy, 0.225625f);
  EXPECT_TRUE(e->strikes[0].fresh);
  EXPECT_EQ(e->strikes[0].source, PressureSource::chan);
}

TEST(Strike, RiseTakesItsEnergyFromPressureAtTheNextHit) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].hand = Hand::Rise;
  kit.sounds[0].surface = Surface::Tom;
  kit.sounds[0].loud = Loud::drop;
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  // A copy, not a reference, so the checks below compare with the state before the pressure
  // arrived.
  const StrikeState before = e->strikes[0];
  e->channel_pressure(kit, 0, 0.5f);
  // Rise only stores the pressure.
  EXPECT_EQ(e->strikes[0].next_at, before.next_at);
  EXPECT_EQ(e->strikes[0].energy, before.energy);
  EXPECT_EQ(e->strikes[0].pressure_low, 0.5f);

  // The hit already scheduled keeps its time, and only when it fires does the stored pressure
  // count: energy becomes 0.5 squared, 0.25, and the hit's strength is its root, 0.5. The next
  // wait is worked out from this new energy.
  fire_at(*e, kit, before.next_at);
  EXPECT_EQ(e->slot(0, newest_slot(*e, 0)).velocity, 0.5f);
  EXPECT_EQ(e->strikes[0].energy, 0.25f);
  EXPECT_NEAR(due_in(*e, 0), (0.0625 + 0.9375 * 0.5) * 1.35, 1e-6);
}

TEST(Strike, PressReStrikesOnAQuickDeepPress) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].surface = Surface::Pad;
  kit.sounds[0].hand = Hand::Press;
  auto e = make_engine();
  e->clock = 10.0;
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  // Pad scales velocity by 0.9, and 0.9 squared is 0.81. This starting energy is what the train
  // keeps while nothing presses.
  ASSERT_FLOAT_EQ(e->strikes[0].energy0, 0.81f);
  const double first_due = e->strikes[0].next_at;

  // Sets the low reference to 0 without striking. The jump to 0.4 is then measured from it and is
  // large enough to pull the next hit to the current clock.
  e->channel_pressure(kit, 0, 0.0f);
  EXPECT_EQ(e->strikes[0].next_at, first_due);
  e->channel_pressure(kit, 0, 0.4f);
  EXPECT_EQ(e->strikes[0].next_at, 10.0);  // strikes at the next sub-block
  EXPECT_FLOAT_EQ(e->strikes[0].energy, 0.36f);
  EXPECT_EQ(e->strikes[0].pressure_low, 0.4f);
  e->channel_pressure(kit, 0, 0.5f);  // 0.1 more is below the threshold
  EXPECT_FLOAT_EQ(e->strikes[0].energy, 0.36f);
  EXPECT_EQ(e->strikes[0].pressure_low, 0.4f);
  e->channel_pressure(kit, 0, 0.2f);  // easing off lowers the reference
  EXPECT_EQ(e->strikes[0].pressure_low, 0.2f);
  // The two references part here: pressure_low follows the hand down so that a new press can
  // strike again, while peak keeps the deepest press.
  EXPECT_EQ(e->strikes[0].peak, 0.5f);

  // The hit fires at once, loud by the deepest press: sqrt((1 - 0.5)^2).
  fire_at(*e, kit, 10.0);
  EXPECT_EQ(e->strikes[0].hits, 1);
  EXPECT_FLOAT_EQ(e->slot(0, newest_slot(*e, 0)).velocity, 0.5f);
}

TEST(Strike, PressedAmplitudeKeepsAFloorOnlyForLoudStarts) {
  varne::DenormalGuard ftz;
  const struct {
    // Strength is the root of the energy, so the energy floor of 0.04 is heard as 0.2. At velocity
    // 0.2 the start is (0.9 × 0.2) squared = 0.0324, already under the floor, and full pressure
    // may then take the hit down to silence.
    float velocity, pressure, strength;
  } cases[] = {
      {1.0f, 1.0f, 0.2f},   // energy0 0.81: floored at sqrt(0.04)
      {0.2f, 1.0f, 0.0f},   // energy0 0.0324 is below the floor: no floor
      {1.0f, 0.5f, 0.5f},   // (1 - 0.5)^2 = 0.25
      {0.2f, 0.0f, 0.18f},  // no peak: the starting energy, sqrt(0.0324)
  };
  for (const auto& c : cases) {
    Patch kit = test_kit();
    kit.sounds[0].surface = Surface::Pad;
    kit.sounds[0].loud = Loud::drop;
    auto e = make_engine();
    e->note_on_channel(kit, 0, kRicochet, c.velocity);
    e->channel_pressure(kit, 0, c.pressure);
    // next_at is read after the pressure is sent, because a press can move it.
    fire_at(*e, kit, e->strikes[0].next_at);
    ASSERT_EQ(e->strikes[0].hits, 1) << c.velocity << " " << c.pressure;
    EXPECT_NEAR(e->slot(0, newest_slot(*e, 0)).velocity, c.strength, 1e-6f)
        << c.velocity << " " << c.pressure;
  }
}

TEST(Strike, KeyPressureReachesAPolyTrainOnlyOnItsNote) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].pressure = PressureSource::poly;
  kit.sounds[0].hand = Hand::Rise;
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  // The sound's own note, not the one that started the train, so the train must not see this
  // pressure.
  e->poly_aftertouch(kit, kN0, 0.7f);
  EXPECT_FALSE(e->strikes[0].pressure_seen);
  e->poly_aftertouch(kit, 0x80 | kRicochet, 0.7f);  // the note is 7-bit
  EXPECT_TRUE(e->strikes[0].pressure_seen);
  EXPECT_EQ(e->strikes[0].pressure, 0.7f);
  EXPECT_EQ(e->last_poly_note, kRicochet);
  // This was the second key pressure sent, the first having gone to kN0. The stamp sits under the
  // masked note, not under 0x80 | kRicochet.
  EXPECT_EQ(e->poly_stamp[kRicochet], 2u);
}

TEST(Strike, EndingOneOfTwoTrainsOnANoteKeepsItsKeyPressure) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  // Giving sound 1 the same note as sound 0 makes one ricochet key start both trains.
  kit.sounds[1].note = kN0;
  for (int s : {0, 1}) kit.sounds[std::size_t(s)].pressure = PressureSource::poly;
  auto e = make_engine();
  e->note_on_channel(kit, 4, kRicochet, 1.0f);
  ASSERT_TRUE(e->strikes[0].live && e->strikes[1].live);
  e->poly_aftertouch(kit, kRicochet, 0.6f);

  // Ends the train of sound 0 alone. The key's pressure, stamp and channel are shared by all
  // trains on the note, so they have to stay while sound 1 still uses them.
  e->ricochet_off(kit, 0, 4, kRicochet);
  EXPECT_FALSE(e->strikes[0].live);
  EXPECT_EQ(e->poly_pressure[kRicochet], 0.6f);
  EXPECT_NE(e->poly_stamp[kRicochet], 0u);
  EXPECT_EQ(e->mpe.note_channel[kRicochet], 4);

  e->ricochet_off(kit, 1, 5, kRicochet);  // another channel: not this train
  EXPECT_TRUE(e->strikes[1].live);
  // The note-off ends the last train on the key, and only now is the shared state reset: pressure
  // and stamp to 0, the channel to kNoChannel.
  e->note_off_channel(kit, 4, kRicochet);
  EXPECT_FALSE(e->strikes[1].live);
  EXPECT_EQ(e->poly_pressure[kRicochet], 0.0f);
  EXPECT_EQ(e->poly_stamp[kRicochet], 0u);
  EXPECT_EQ(e->mpe.note_channel[kRicochet], kNoChannel);
}

TEST(Strike, EndingTheLastChannelTrainForgetsChannelPressure) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  e->note_on_channel(kit, 1, kTrigger[1] + 12, 1.0f);
  // Sent on channel 0 but followed by both trains, since sounds set to chan share one value
  // whatever channel their note came on. The engine also keeps a pressure per channel in mpe, and
  // that entry is cleared as soon as the note on channel 0 ends.
  e->channel_pressure(kit, 0, 0.6f);
  e->note_off_channel(kit, 0, kRicochet);
  EXPECT_EQ(e->channel_pressure_value, 0.6f);  // sound 1 still follows it
  EXPECT_EQ(e->mpe.pressure[0], 0.0f);
  EXPECT_FALSE(e->mpe.pressure_set[0]);
  e->note_off_channel(kit, 1, kTrigger[1] + 12);
  EXPECT_EQ(e->channel_pressure_value, 0.0f);
}

TEST(Strike, LoudnessCurvesFromVelocity) {
  varne::DenormalGuard ftz;
  const struct {
    Loud loud;
    float strength;
  } cases[] = {{Loud::soft, 0.0f}, {Loud::hard, 1.0f}, {Loud::drop, 0.86f}};
  for (const auto& c : cases) {
    Patch kit = test_kit();
    kit.sounds[0].loud = c.loud;
    kit.sounds[0].loud_from = LoudFrom::vel;
    auto e = make_engine();
    e->note_on_channel(kit, 0, kRicochet, 1.0f);
    for (int i = 0; i < 3; ++i) {
      tick_voices(*e, kit, 100);
      fire_at(*e, kit, e->strikes[0].next_at);
      EXPECT_NEAR(e->slot(0, newest_slot(*e, 0)).velocity, c.strength, 1e-6f)
          << int(c.loud) << " hit " << i;
    }
  }
}

TEST(Strike, WeakHitIntoARingingVoiceReExcitesIt) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  Voice& a = e->slot(0, Engine::kStrikeA);
  // Runs one sample at a time until the voice is clearly ringing. The bound of 2000 makes a silent
  // voice fail at the check below instead of looping forever.
  for (int i = 0; i < 2000 && std::fabs(a.pre_fade[0]) < 0.05f; ++i) tick_voices(*e, kit, 1);
  ASSERT_GT(std::fabs(a.pre_fade[0]), 0.05f);

  // Calls the strike directly, without a schedule. A hit this weak stays in the ringing slot and
  // only updates its velocity: nothing fades and slot B is never started.
  e->strike_roll(kit, 0, 0, kRicochet, 0.3f);
  EXPECT_EQ(newest_slot(*e, 0), Engine::kStrikeA);
  EXPECT_FALSE(e->slot(0, Engine::kStrikeB).active);
  EXPECT_EQ(a.velocity, 0.3f);
  EXPECT_EQ(a.fade_left, 0u);

  // A hit too strong to duck under it goes to the other slot, the ringing one fading.
  e->strike_roll(kit, 0, 0, kRicochet, 0.6f);
  EXPECT_EQ(newest_slot(*e, 0), Engine::kStrikeB);
  EXPECT_GT(a.fade_left, 0u);
}

TEST(Strike, StrikeSlotChoiceWithoutRinging) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  // Two hits before any sample: the unsounded first hit is killed and its slot reused.
  e->strike_roll(kit, 0, 0, kRicochet, 1.0f);
  e->strike_roll(kit, 0, 0, kRicochet, 1.0f);
  EXPECT_EQ(newest_slot(*e, 0), Engine::kStrikeA);
  EXPECT_FALSE(e->slot(0, Engine::kStrikeB).active);
  // Both sounded: the older one (by stamp) takes the next hit.
  tick_voices(*e, kit, 10);
  e->strike_roll(kit, 0, 0, kRicochet, 0.9f);
  tick_voices(*e, kit, 10);
  // The second hit left slot A fading. Ending that fade by hand leaves two voices that have both
  // sounded, so age alone decides and the older A is taken.
  e->slot(0, Engine::kStrikeA).fade_left = 0;
  e->strike_roll(kit, 0, 0, kRicochet, 0.9f);
  EXPECT_EQ(newest_slot(*e, 0), Engine::kStrikeA);
  EXPECT_GT(e->slot(0, Engine::kStrikeB).fade_left, 0u);
}

TEST(Strike, SourceChangeTakesTheNewSourcesCurrentValue) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 0, kRicochet, 1.0f);
  kit.sounds[0].pressure = PressureSource::poly;
  // Comparing the whole state with a copy that differs only in source catches any other field the
  // switch might touch.
  StrikeState expected = e->strikes[0];
  expected.source = PressureSource::poly;
  // A train keeps its own copy of the source, so an edit to the kit reaches it only through this
  // call.
  e->follow_pressure_sources(kit);
  EXPECT_EQ(e->strikes[0], expected);  // no key pressure ever: only the source changes

  e->channel_pressure(kit, 0, 0.6f);
  EXPECT_FALSE(e->strikes[0].pressure_seen);  // not following channel pressure now
  kit.sounds[0].pressure = PressureSource::chan;
  // The engine stored the 0.6 even though the train ignored it, so switching back picks it up at
  // once, without waiting for a new message.
  e->follow_pressure_sources(kit);
  EXPECT_EQ(e->strikes[0].source, PressureSource::chan);
  EXPECT_TRUE(e->strikes[0].pressure_seen);
  EXPECT_EQ(e->strikes[0].pressure, 0.6f);
}

TEST(Strike, DueHitsFireInTimeOrder) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  auto e = make_engine();
  for (int s : {0, 1, 2}) e->note_on_channel(kit, 0, uint8_t(kTrigger[std::size_t(s)] + 12), 1.0f);
  // The due times are set out of index order, with one tie, so that neither the order of the
  // sounds nor the time alone would give the expected result.
  e->strikes[0].next_at = 0.5;
  e->strikes[1].next_at = 0.25;
  e->strikes[2].next_at = 0.5;
  // Each hit takes the next counter value as its stamp, so the stamps show the order in which the
  // hits fired.
  const uint32_t before = e->trigger_counter;
  fire_at(*e, kit, 0.5);
  // Sound 1 first, then sounds 0 and 2 at equal times, the lower first.
  EXPECT_EQ(e->slot(1, newest_slot(*e, 1)).stamp, before + 1);
  EXPECT_EQ(e->slot(0, newest_slot(*e, 0)).stamp, before + 2);
  EXPECT_EQ(e->slot(2, newest_slot(*e, 2)).stamp, before + 3);
  for (int s : {0, 1, 2}) EXPECT_GT(e->strikes[std::size_t(s)].next_at, 0.5) << s;

  // The hit count stays at 255.
  e->strikes[0].hits = 255;
  fire_at(*e, kit, e->strikes[0].next_at);
  EXPECT_EQ(e->strikes[0].hits, 255);
}

TEST(Strike, MpeTrainAdoptsPressureAlreadyPresent) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].pressure = PressureSource::mpe;
  kit.sounds[0].hand = Hand::Rise;
  auto e = make_engine();
  e->clock = 2.0;
  // Sent before the note, on the same channel. The train has to start from this pressure and not
  // from its velocity.
  e->channel_pressure(kit, 6, 0.5f);
  e->note_on_channel(kit, 6, kRicochet, 1.0f);
  // A reference, so the last check sees the pressure that arrives after this point.
  const StrikeState& t = e->strikes[0];
  EXPECT_TRUE(t.pressure_seen);
  EXPECT_FALSE(t.fresh);
  EXPECT_EQ(t.energy, 0.25f);
  // Energy is 0.5 squared, 0.25, from the start, so even the first wait follows the pressure:
  // 0.0625 + 0.9375 × 0.5 = 0.53125 beats, where velocity alone would have given 0.86875.
  EXPECT_NEAR(t.next_at - 2.0, (0.0625 + 0.9375 * 0.5) * 1.0, 1e-6);
  // A plain channel's pressure also reaches MPE trains on it.
  e->channel_pressure(kit, 6, 0.8f);
  EXPECT_EQ(t.pressure, 0.8f);
}

}  // namespace
}  // namespace dobrix
