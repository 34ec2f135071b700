/*
 * Drives an Engine with channel messages and reads back its voice slots, strike trains, trigger
 * counter and controller state. A test builds its own engine, sends notes, controllers or
 * pressure, and then inspects the fields directly. Voices advance through tick_voices, so a test
 * decides whether a voice has sounded before the next note arrives, and stealing depends on that.
 * A sound answers three notes: its own note opens a gated pool voice, 12 above starts a strike
 * train, and 24 above plays the reversed variant in the pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/core/tests/engine_test_util.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

using test::count_active;
using test::kN0;
using test::kTrigger;
using test::make_engine;
using test::test_kit;
using test::tick_voices;

// Goes in the channel argument to mark a note as the keyboard's. Low channel bits can be ORed in,
// which makes a different channel byte.
constexpr uint8_t kKeyboard = Engine::kKeyboardBit;

// Counts held voices. A released voice stays active while it rings out and a strike voice has no
// gate, so note offs show up here and not in count_active.
int count_gated(const Engine& e, int s) {
  int n = 0;
  for (int k = 0; k < Engine::kSlotsPerSound; ++k)
    n += (e.slot(s, k).active && e.slot(s, k).gate) ? 1 : 0;
  return n;
}

TEST(EngineNotes, ConstructionClampsTheRateAndStampsStartAtTwo) {
  varne::DenormalGuard ftz;
  // NaN compares false with everything, so it needs its own row: the clamp has to land on 1 for it
  // just as for zero and negative rates.
  const struct {
    float rate, expected;
  } cases[] = {{48000.0f, 48000.0f}, {0.0f, 1.0f}, {-5.0f, 1.0f}, {NAN, 1.0f}};
  for (const auto& c : cases) {
    auto e = make_engine(c.rate);
    EXPECT_EQ(e->sample_rate, c.expected) << c.rate;
    for (const Voice& v : e->slots) ASSERT_TRUE(v.filters[0].comb.has_value()) << c.rate;
  }

  auto e = make_engine();
  const Patch kit = test_kit();
  EXPECT_EQ(e->trigger_counter, 1u);
  EXPECT_EQ(e->strikes[0].energy, 0.04f);
  EXPECT_EQ(e->strikes[0].energy0, 0.04f);
  // 255 lies outside MIDI's 0 to 127, so it cannot be mistaken for a played note.
  EXPECT_EQ(e->last_poly_note, 255);
  EXPECT_EQ(e->tempo, 120.0f);
  e->note_on_channel(kit, 0, kN0, 1.0f);
  // The counter starts at 1 and is raised before the voice is stamped, so the first note gets 2.
  // Stamps worked out in later tests count from here.
  EXPECT_EQ(e->slot(0, 0).stamp, 2u);
}

TEST(EngineNotes, TriggersStampOnlyTheSoundsTheyReach) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  // Reaches three sounds by the three routes: own note, strike train and reversed variant. Sounds
  // 0, 2 and 5 must keep a zero trigger_ms.
  e->note_on_channel(kit, 0, kTrigger[1], 1.0f);
  e->note_on_channel(kit, 0, kTrigger[3] + 12, 1.0f);
  e->note_on_channel(kit, kKeyboard, kTrigger[4] + 24, 1.0f);
  for (int s = 0; s < kSounds; ++s)
    EXPECT_EQ(e->trigger_ms[std::size_t(s)] != 0, s == 1 || s == 3 || s == 4) << s;
  EXPECT_TRUE(e->slot(4, 0).active);  // the reversed variant plays in the pool
}

TEST(EngineNotes, MonoSoundFadesTheSoundedVoiceOverTheStealFade) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].voices = 1;
  // The fade is a thousandth of the rate, held between 1 and 4000: 44100 gives 44, 1 Hz would give
  // 0 but yields 1, and 5 MHz would give 5000 but yields 4000. Keep the 4000 row last, because the
  // countdown after the loop uses the fade it leaves behind.
  const struct {
    float rate;
    uint32_t fade;
  } cases[] = {{48000.0f, 48}, {1.0f, 1}, {44100.0f, 44}, {5'000'000.0f, 4000}};
  auto e = make_engine();
  for (const auto& c : cases) {
    e->silence_all();
    e->set_sample_rate(c.rate);
    e->note_on_channel(kit, 0, kN0, 1.0f);
    // One tick makes the first voice a sounded one. Without it the second note would take the slot
    // over with no fade, and first and second would be equal.
    tick_voices(*e, kit, 1);
    const int first = test::newest_slot(*e, 0);
    e->note_on_channel(kit, 0, kN0, 1.0f);
    const int second = test::newest_slot(*e, 0);
    ASSERT_NE(first, second) << c.rate;
    EXPECT_EQ(e->slot(0, first).fade_len, c.fade) << c.rate;
    EXPECT_EQ(e->slot(0, first).fade_left, c.fade) << c.rate;
    EXPECT_EQ(e->slot(0, second).fade_left, 0u) << c.rate;
    // Both voices are active here, but a fading voice does not count as open.
    EXPECT_EQ(e->open_counted(0), 1) << c.rate;
  }
  // The faded voice ends after exactly its fade.
  tick_voices(*e, kit, 3999);
  // After 3999 of the 4000 ticks the old voice has one left and is still active; the next tick
  // ends it and leaves the newer voice alone.
  EXPECT_EQ(count_active(*e, 0), 2);
  tick_voices(*e, kit, 1);
  EXPECT_EQ(count_active(*e, 0), 1);
}

TEST(EngineNotes, NotesInOneBlockTakeOverUnsoundedVoicesWithoutFade) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].voices = 4;
  auto e = make_engine();
  // No tick runs between these notes, so none of the voices has sounded. The stamps run from 2 to
  // 6.
  for (int i = 0; i < 5; ++i) e->note_on_channel(kit, 0, kN0, 1.0f);
  EXPECT_EQ(count_active(*e, 0), 4);
  // Slot 0 held the oldest (stamp 2); the fifth note (stamp 6) took it over.
  EXPECT_EQ(e->slot(0, 0).stamp, 6u);
  for (int k = 0; k < Engine::kSlotsPerSound; ++k) EXPECT_EQ(e->slot(0, k).fade_left, 0u) << k;
  EXPECT_FALSE(e->slot(0, 4).active);
}

TEST(EngineNotes, FullPoolReusesTheOldestSlotAndFadesOneMoreWhenItWasFading) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].voices = 8;
  auto e = make_engine();
  // The tick after each note makes its voice sounded, so the ninth note has to fade the oldest
  // instead of taking it over. That ninth note lands in slot 9, not slot 8.
  for (int i = 0; i < 9; ++i) {
    e->note_on_channel(kit, 0, kN0, 1.0f);
    tick_voices(*e, kit, 1);
  }
  // Eight open voices and the oldest (slot 0) fading.
  EXPECT_EQ(e->open_counted(0), 8);
  EXPECT_GT(e->slot(0, 0).fade_left, 0u);
  EXPECT_TRUE(e->slot(0, 9).active);

  // The tenth note reuses slot 0, which was already fading, so no open voice was given up. That
  // would make nine open, one above the limit, and slot 1 has to fade as well.
  e->note_on_channel(kit, 0, kN0, 1.0f);
  EXPECT_EQ(e->slot(0, 0).stamp, e->trigger_counter);
  EXPECT_EQ(e->slot(0, 0).fade_left, 0u);
  EXPECT_GT(e->slot(0, 1).fade_left, 0u);  // the oldest open voice makes room
  EXPECT_EQ(e->open_counted(0), 8);

  // With an open voice oldest instead (slot 1 made open, a newer slot 2 fading), that voice is
  // restarted in place and nothing more fades.
  tick_voices(*e, kit, 1);
  e->slot(0, 1).fade_left = e->slot(0, 1).fade_len = 0;
  e->slot(0, 2).fade_left = e->slot(0, 2).fade_len = 48;  // a newer one fades
  e->slot(0, 2).stamp = e->trigger_counter;
  e->note_on_channel(kit, 0, kN0, 1.0f);
  // Slot 1 still had stamp 3, the lowest left once slot 0 was restamped 11. Restarting it swaps
  // one open voice for another, so the count stays at 8 without a new fade.
  EXPECT_EQ(e->slot(0, 1).stamp, e->trigger_counter);
  EXPECT_EQ(e->open_counted(0), 8);
  for (int k : {0, 3, 4, 5, 6, 7, 9}) EXPECT_EQ(e->slot(0, k).fade_left, 0u) << k;
}

TEST(EngineNotes, NoteOffsMatchTheWholeChannelByte) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 3, kN0, 1.0f);
  e->note_on_channel(kit, kKeyboard, kN0, 1.0f);
  // Channel 2 matches neither held voice, so both keep their gates.
  e->note_off_channel(kit, 2, kN0);
  EXPECT_EQ(count_gated(*e, 0), 2);
  // The keyboard note does not enter the note-to-channel map; the MIDI one does.
  EXPECT_EQ(e->mpe.note_channel[kN0], 3);
  e->note_off_channel(kit, 3, kN0);
  EXPECT_EQ(count_gated(*e, 0), 1);
  e->note_off_channel(kit, 0x83, kN0);  // a keyboard byte with other channel bits
  EXPECT_EQ(count_gated(*e, 0), 1);
  // The comparison keeps the keyboard bit and the low four channel bits. With bits 4 to 6 dropped
  // this equals plain kKeyboard, whereas the 3 in 0x83 made it a different byte.
  e->note_off_channel(kit, kKeyboard | 0x70, kN0);  // bits 4 to 6 are not part of the byte
  EXPECT_EQ(count_gated(*e, 0), 0);

  // Two note ons of one note on one channel need two note offs.
  e->note_on_channel(kit, 5, kN0, 1.0f);
  e->note_on_channel(kit, 5, kN0, 1.0f);
  // One note off releases one voice, even though both match the note and channel.
  e->note_off_channel(kit, 5, kN0);
  EXPECT_EQ(count_gated(*e, 0), 1);
  e->note_off_channel(kit, 5, kN0);
  EXPECT_EQ(count_gated(*e, 0), 0);
}

TEST(EngineNotes, OneNoteReachesEverySoundItMatches) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  // Sound 1's own note now equals sound 0's strike note, so a single note on must start a train on
  // one and a gated voice on the other.
  kit.sounds[1].note = kN0 + 12;
  // N + 12 and N + 24 past 255 wrap to nothing.
  kit.sounds[5].note = 250;
  auto e = make_engine();
  e->note_on_channel(kit, 0, kN0 + 12, 0.5f);
  const int strike = test::newest_slot(*e, 0);
  EXPECT_TRUE(strike == Engine::kStrikeA || strike == Engine::kStrikeB) << strike;
  EXPECT_FALSE(e->slot(0, strike).gate);
  EXPECT_TRUE(e->strikes[0].live);
  EXPECT_EQ(test::newest_slot(*e, 1), 0);
  EXPECT_TRUE(e->slot(1, 0).gate);
  EXPECT_FALSE(e->strikes[1].live);

  // 250 + 12 is 262 and 250 + 24 is 274, which cut to eight bits are 6 and 18. Sound 5 would
  // answer these notes if the sums were compared as bytes.
  for (uint8_t note : {uint8_t(250 + 12 - 256), uint8_t(250 + 24 - 256)}) {
    e->note_on_channel(kit, 0, note, 1.0f);
    EXPECT_EQ(count_active(*e, 5), 0) << int(note);
  }
}

TEST(EngineNotes, ReversedNoteUsesThePoolAndMonoNoteRestrikesATrain) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.sounds[0].voices = 1;
  auto e = make_engine();
  e->note_on_channel(kit, 2, kN0 + 12, 1.0f);
  const uint32_t before = e->trigger_counter;
  // A normal note on a mono sound with a live train strikes the train again instead.
  e->note_on_channel(kit, 7, kN0, 0.5f);
  // The re-strike plays a strike voice and opens nothing in the pool, yet it still takes one
  // stamp.
  EXPECT_EQ(e->open_counted(0), 0);
  EXPECT_EQ(e->trigger_counter, before + 1);
  const Voice& hit = e->slot(0, test::newest_slot(*e, 0));
  EXPECT_EQ(hit.channel, 2);  // the train's own channel
  EXPECT_EQ(hit.velocity, 0.5f);
  // The hit's velocity of 0.5 gives 0.5 × 0.5 × 0.7396 = 0.1849, while the train keeps the
  // velocity of 1.0 it was started with.
  EXPECT_EQ(e->strikes[0].energy0, 0.25f * 0.7396f);
  EXPECT_EQ(e->strikes[0].velocity, 1.0f);
  // The reversed variant is never a re-strike.
  e->note_on_channel(kit, 7, kN0 + 24, 1.0f);
  EXPECT_EQ(e->open_counted(0), 1);
}

TEST(EngineNotes, ReleaseKeyboardTakesSixteenNotesPerCall) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  // Own notes become 30 to 35, strike notes 42 to 47 and reversed notes 54 to 59, so no two sounds
  // share a note.
  for (int s = 0; s < kSounds; ++s) kit.sounds[std::size_t(s)].note = uint8_t(30 + s);
  auto e = make_engine();
  // The reversed notes carry channel bits 3 beside the keyboard bit, so the release has to
  // recognise the keyboard bit rather than compare with plain kKeyboard.
  for (int s = 0; s < kSounds; ++s)
    for (auto [off, channel] : {std::pair{0, kKeyboard}, {12, kKeyboard}, {24, kKeyboard | 3}})
      e->note_on_channel(kit, uint8_t(channel), uint8_t(30 + s + off), 1.0f);
  // A MIDI note on channel 0 is not the keyboard's.
  e->note_on_channel(kit, 0, 30, 1.0f);

  // Six sounds hold at most 18 distinct notes: the 12 voice notes first, then the trains of
  // sounds 0 to 3.
  e->release_keyboard(kit);
  for (int s = 0; s < kSounds; ++s) {
    EXPECT_EQ(count_gated(*e, s), s == 0 ? 1 : 0) << s;
    EXPECT_EQ(e->strikes[std::size_t(s)].live, s >= 4) << s;
  }
  // The second call takes the two trains left over from 18 notes less 16, those of sounds 4 and 5.
  e->release_keyboard(kit);
  for (int s = 0; s < kSounds; ++s) EXPECT_FALSE(e->strikes[std::size_t(s)].live) << s;
  EXPECT_EQ(count_gated(*e, 0), 1);
  EXPECT_EQ(e->slot(0, test::newest_slot(*e, 0)).channel, 0);
}

TEST(EngineNotes, SilenceChannelReleasesAndEndsTrainsOfThatChannel) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 3, kN0, 1.0f);
  e->note_on_channel(kit, 4, kN0, 1.0f);
  e->note_on_channel(kit, 3, kTrigger[1] + 12, 1.0f);
  e->note_on_channel(kit, 3 | kKeyboard, kTrigger[2] + 12, 1.0f);
  // Voices on the channel lose their gate and ring out, whereas its trains stop at once.
  e->silence_channel(kit, 3);
  EXPECT_EQ(count_gated(*e, 0), 1);   // channel 4's voice
  EXPECT_EQ(count_active(*e, 0), 2);  // released, not cut
  EXPECT_FALSE(e->strikes[1].live);
  EXPECT_TRUE(e->strikes[2].live);  // a keyboard train is not on MIDI channel 3
}

// Every LFO runs free (no reset); a slot moves LFO 0's rate, so the offsets are not 0.
Patch free_lfo_kit() {
  Patch kit = test_kit();
  Sound& sound = kit.sounds[2];
  for (Lfo& l : sound.lfo) l.reset = false;
  sound.lfo[1].humanise = 90;
  // Velocity drives the rate, so notes of different velocity call for different rate offsets. The
  // LFO handover test relies on this.
  sound.mods[0] = {ModSource::of(ModSourceKind::Velocity), 1, ModDest::of(ModDestKind::LfoRate, 0),
                   60, 0};
  return kit;
}

TEST(EngineNotes, ShownSoundHandsTheRunningLfosToANewVoice) {
  varne::DenormalGuard ftz;
  const Patch kit = free_lfo_kit();
  const uint8_t n = kTrigger[2];
  auto e = make_engine();
  e->set_shown(2);
  e->note_on_channel(kit, 0, n, 1.0f);
  tick_voices(*e, kit, 500);
  const Voice& running = e->slot(2, 0);
  // Guards the comparison below: if the running offset were 0, a voice that copied nothing could
  // pass too.
  ASSERT_NE(running.lfo_rate_off[0], 0.0f);

  // Velocity 0.3 instead of 1.0 means an offset worked out for this note would differ, so equality
  // shows it came from the running voice. No tick may come before the comparison.
  e->note_on_channel(kit, 0, n, 0.3f);
  const Voice& fresh = e->slot(2, 1);
  for (std::size_t l = 0; l < kLfos; ++l) {
    EXPECT_EQ(fresh.lfos[l], running.lfos[l]) << l;
    EXPECT_EQ(fresh.lfo_rate_off[l], running.lfo_rate_off[l]) << l;
    EXPECT_EQ(fresh.lfo_humanise_off[l], running.lfo_humanise_off[l]) << l;
    EXPECT_EQ(fresh.lfo_depth_off[l], running.lfo_depth_off[l]) << l;
  }
}

TEST(EngineNotes, UnshownSoundStartsItsLfosFromTheirOwnSeeds) {
  varne::DenormalGuard ftz;
  Patch kit = free_lfo_kit();
  kit.sounds[2].lfo[3].reset = true;
  const uint8_t n = kTrigger[2];
  // No shown sound and a different shown sound must behave alike for sound 2.
  for (std::optional<uint8_t> shown : {std::optional<uint8_t>{}, std::optional<uint8_t>{4}}) {
    auto e = make_engine();
    e->set_shown(shown);
    e->note_on_channel(kit, 0, n, 1.0f);
    tick_voices(*e, kit, 500);

    // What the trigger alone leaves in slot 1.
    Voice expected = e->slot(2, 1);
    // Triggers a copy of the slot with the stamp the engine is about to use. This must come before
    // the note on, which raises the counter itself.
    expected.trigger(n, kit.sounds[2], e->trigger_counter + 1, false, 1.0f);
    e->note_on_channel(kit, 0, n, 1.0f);
    const Voice& fresh = e->slot(2, 1);
    for (std::size_t l = 0; l < 3; ++l) {
      // Drawing from a copy leaves expected untouched. The order matters: the first draw is the
      // phase, the second the held value, mapped by 2u - 1, so 0.75 becomes 0.5.
      Rng seed = expected.lfos[l].seed;
      const float u1 = seed.next_u();
      const float u2 = seed.next_u();
      const LfoState& st = fresh.lfos[l];
      EXPECT_EQ(st.phase, u1) << l;
      EXPECT_EQ(st.hold, 2.0f * u2 - 1.0f) << l;
      EXPECT_EQ(st.glide, st.hold) << l;
      EXPECT_EQ(st.output, st.hold) << l;
      EXPECT_EQ(st.drift, 0.0f) << l;
      EXPECT_EQ(st.origin, 0.0f) << l;
      EXPECT_FALSE(st.fresh) << l;
      // The stored generator must have moved on by exactly the two draws made above.
      EXPECT_EQ(st.seed, seed) << l;
      EXPECT_EQ(fresh.lfo_rate_off[l], 0.0f) << l;
    }
    // A resetting LFO is left as the trigger made it.
    EXPECT_EQ(fresh.lfos[3], expected.lfos[3]);
  }
}

TEST(EngineNotes, ShownChangeClearsTheLfoDisplayBookkeeping) {
  auto e = make_engine();
  e->snapshot_valid = true;
  e->display_owner = 1;
  e->display_acc = 3.0f;
  e->set_shown(9);  // out of range is none, the current value: nothing happens
  EXPECT_TRUE(e->snapshot_valid);
  e->set_shown(1);
  EXPECT_EQ(e->shown, std::optional<uint8_t>(1));
  EXPECT_FALSE(e->snapshot_valid);
  EXPECT_FALSE(e->display_owner.has_value());
  EXPECT_EQ(e->display_acc, 0.0f);
}

TEST(EngineNotes, OutOfRangeMessagesChangeNothing) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  e->note_on_channel(kit, 1, kN0, 1.0f);
  e->cc_channel(kit, 1, 7, 0.5f);
  const uint32_t counter = e->trigger_counter;
  // These are copies, so later changes in the engine cannot reach them and the comparisons mean
  // something.
  const Mpe mpe = e->mpe;
  const auto controllers = e->controllers;

  e->note_on_channel(kit, 1, 200, 1.0f);
  e->note_on_channel(kit, kKeyboard, 200, 1.0f);
  e->note_off_channel(kit, 1, 200);
  e->cc_channel(kit, 1, 130, 1.0f);
  e->cc_channel(kit, 20, 7, 1.0f);
  // Controller 123 is All Notes Off. On a channel outside 0 to 15 it must not release the held
  // note, which the gate count at the end checks.
  e->cc_channel(kit, 20, 123, 1.0f);
  EXPECT_EQ(e->trigger_counter, counter);
  EXPECT_EQ(e->mpe, mpe);
  EXPECT_EQ(e->controllers, controllers);
  EXPECT_EQ(count_gated(*e, 0), 1);
}

TEST(EngineNotes, SilenceAllStopsEverythingAndKeepsPerformanceState) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  // Controllers 101 and 100 select registered parameter 6, the MPE configuration, and controller 6
  // then sets three member channels. The selection must come before the data. Values are passed as
  // fractions of 127.
  for (auto [ch, n, v] : {std::tuple{0, 101, 0.0f}, {0, 100, 6.0f / 127}, {0, 6, 3.0f / 127}})
    e->cc_channel(kit, uint8_t(ch), uint8_t(n), v);
  e->cc_channel(kit, 9, 64, 1.0f);
  e->channel_pressure(kit, 2, 0.4f);
  e->note_on_channel(kit, 5, kN0, 1.0f);
  e->note_on_channel(kit, 5, kTrigger[3] + 12, 1.0f);
  const Mpe mpe = e->mpe;
  e->silence_all();
  for (const StrikeState& t : e->strikes) EXPECT_FALSE(t.live);
  for (const Voice& v : e->slots) EXPECT_FALSE(v.active);
  EXPECT_EQ(e->mpe, mpe);
  EXPECT_EQ(e->controllers[64], 1.0f);
  EXPECT_EQ(e->mpe.pressure[2], 0.4f);
  // Shows that the configuration had taken effect, so the equality of mpe above compares more than
  // a default state.
  EXPECT_TRUE(e->mpe.roles[0].is_master());
}

TEST(EngineNotes, EventsAllocateNothing) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  // The sounds get different pressure, hand and voice settings so that the events below meet
  // varied configurations.
  kit.sounds[1].pressure = PressureSource::poly;
  kit.sounds[2].pressure = PressureSource::mpe;
  kit.sounds[3].hand = Hand::Rise;
  kit.sounds[4].voices = 1;
  auto e = make_engine();
  e->set_shown(0);
  // Starts counting after the kit and engine are built, so their own allocations stay out of the
  // total.
  testing::AllocCounter allocs;
  // Later rounds start from the state the earlier ones left, not from a fresh engine.
  for (int round = 0; round < 3; ++round) {
    for (auto [ch, n, v] : {std::tuple{0, 101, 0.0f}, {0, 100, 6.0f / 127}, {0, 6, 4.0f / 127}})
      e->cc_channel(kit, uint8_t(ch), uint8_t(n), v);
    for (int s = 0; s < kSounds; ++s) {
      const uint8_t n = kTrigger[std::size_t(s)];
      e->note_on_channel(kit, uint8_t(s), n, 0.8f);
      e->note_on_channel(kit, uint8_t(s), n + 12, 0.9f);
      e->note_on_channel(kit, kKeyboard, n + 24, 0.7f);
    }
    e->note_on_channel(kit, 0, kTrigger[4], 0.5f);  // a mono re-strike
    e->channel_pressure(kit, 0, 0.5f);
    e->channel_pressure(kit, 2, 0.7f);
    e->channel_pressure(kit, 9, 0.2f);
    e->poly_aftertouch(kit, kTrigger[1] + 12, 0.6f);
    e->pitch_bend(0.3f);
    e->cc_channel(kit, 4, 1, 0.25f);
    // Each pass ticks the voices 64 times and moves the clock by hand before pressure and due hits
    // are handled. The 20 passes add 2.0 to the clock.
    for (int i = 0; i < 20; ++i) {
      tick_voices(*e, kit, 64);
      e->clock += 0.1;
      e->follow_pressure_sources(kit);
      e->fire_due_hits(kit);
    }
    e->release_keyboard(kit);
    for (int s = 0; s < kSounds; ++s)
      e->note_off_channel(kit, uint8_t(s), kTrigger[std::size_t(s)]);
    // 123 is All Notes Off and 120 All Sound Off, so both ways of stopping a channel are counted
    // along with silence_all.
    e->cc_channel(kit, 1, 123, 1.0f);
    e->cc_channel(kit, 0, 120, 1.0f);
    e->silence_all();
  }
  EXPECT_EQ(allocs.count(), 0u);
}

}  // namespace
}  // namespace dobrix
