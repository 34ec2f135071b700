/*
 * Checks Viz, which carries display values from the engine to the editor and key presses and
 * controller numbers the other way. Engine::publish copies its state into the cells of a Viz,
 * clamping it on the way, and the readers return those cells, or zero for an index out of range.
 * Two bounded rings hold keys and controller numbers until they are popped. A millisecond stamp
 * tells whether the editor was seen recently. The tests often write engine fields or cells
 * directly, to reach states that playing would rarely give.
 */
#include "instrument/core/viz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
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

// Before the first publish, 255 stands for no note and no shown sound, and a stamp of 0 for never.
TEST(Viz, Defaults) {
  Viz viz;
  EXPECT_EQ(viz.bpm(), 120.0f);
  EXPECT_EQ(viz.last_poly_note(), 255u);
  EXPECT_EQ(viz.cells.shown.load(), 255u);
  EXPECT_EQ(viz.cells.shown_ms.load(), 0u);
  EXPECT_EQ(viz.cpu(), 0.0f);
  EXPECT_EQ(viz.voices(), 0u);
  EXPECT_FALSE(viz.midi());
  EXPECT_EQ(viz.lfo_ms(), 0u);
  EXPECT_EQ(viz.sound_peak(5), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(viz.poly_note(127), std::make_pair(0.0f, 0u));
  EXPECT_FALSE(viz.pop_key().has_value());
  EXPECT_FALSE(viz.pop_cc().has_value());
  EXPECT_FALSE(viz.shown_fresh(1).has_value());
  EXPECT_FALSE(viz.editor_fresh(1));
}

TEST(Viz, KeyRing) {
  Viz viz;
  EXPECT_TRUE(viz.push_key(60, true, 100, 3));
  // The event is packed into one word: note 60 in the low 7 bits, the on flag 0x80, velocity 100
  // << 8 = 0x6400 and the last argument 3 << 16 = 0x30000.
  EXPECT_EQ(viz.cells.keys[0].load(), 0x364BCu);
  EXPECT_EQ(viz.pop_key(), (KeyEvent{true, 60, 100, 3}));
  EXPECT_FALSE(viz.pop_key().has_value());

  // Each field is masked to its bits.
  viz.push_key(200, false, 255, 20);
  // 200 & 127 = 72, 255 & 127 = 127 and 20 & 7 = 4.
  EXPECT_EQ(viz.pop_key(), (KeyEvent{false, 72, 127, 4}));

  // 33 presses before the audio thread pops: the first 32 stay, the 33rd is dropped.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(viz.push_key(uint8_t(i), true, 1, 0), i < 32) << i;
  // Events come out in the order they went in, and the dropped one leaves no trace.
  for (int i = 0; i < 32; ++i) {
    const auto k = viz.pop_key();
    ASSERT_TRUE(k.has_value()) << i;
    EXPECT_EQ(k->note, i);
  }
  EXPECT_FALSE(viz.pop_key().has_value());
}

// Only controllers 1 to 127 are queued; 0 and anything above 127 are refused.
TEST(Viz, LearnRing) {
  const struct {
    uint8_t n;
    bool queued;
  } cases[] = {{0, false}, {128, false}, {255, false}, {7, true}, {1, true}, {127, true}};
  for (const auto& c : cases) {
    // A new Viz for each case, so that a number left by one cannot be popped by the next.
    Viz viz;
    EXPECT_EQ(viz.note_cc(c.n), c.queued) << int(c.n);
    const auto got = viz.pop_cc();
    EXPECT_EQ(got.has_value(), c.queued) << int(c.n);
    if (got) {
      EXPECT_EQ(*got, c.n);
    }
  }

  Viz viz;
  // Numbers 1 to 32 fill the ring and 33 is refused.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(viz.note_cc(uint8_t(1 + i)), i < 32) << i;
  EXPECT_EQ(viz.pop_cc(), uint8_t(1));
  viz.discard_ccs();
  EXPECT_FALSE(viz.pop_cc().has_value());
  // The ring must still take and return numbers after being discarded.
  viz.note_cc(9);
  EXPECT_EQ(viz.pop_cc(), uint8_t(9));
}

TEST(Viz, Freshness) {
  Viz viz;
  // Sound 6 is past the last one, 5. The editor still counts as present, but no sound is shown.
  viz.set_shown(true, 6);
  const uint32_t t = viz.cells.shown_ms.load();
  EXPECT_NE(t, 0u);
  EXPECT_EQ(viz.cells.shown.load(), 255u);
  EXPECT_FALSE(viz.shown_fresh(t).has_value());
  EXPECT_TRUE(viz.editor_fresh(t));

  viz.set_shown(true, 2);
  const uint32_t u = viz.cells.shown_ms.load();
  // A stamp is fresh up to and including 250 ms. The age is an unsigned difference, so it survives
  // the wrap: from 0xFFFFFFF0 to 5 is 21 ms, and to 0xF0 is 256 ms, which is too old.
  const struct {
    uint32_t stamp, now;
    bool fresh;
  } cases[] = {
      {u, u, true},
      {u, u + 250, true},
      {u, u + 251, false},
      {0xFFFFFFF0u, 5, true},  // the millisecond count wrapped
      {0xFFFFFFF0u, 0xF0, false},
      {0, 5, false},  // never stamped
  };
  for (const auto& c : cases) {
    // Only the stamp is replaced. The shown sound stays 2 from the call above, so both readers
    // depend on the age alone.
    viz.cells.shown_ms.store(c.stamp);
    EXPECT_EQ(viz.editor_fresh(c.now), c.fresh) << c.stamp << " " << c.now;
    EXPECT_EQ(viz.shown_fresh(c.now), c.fresh ? std::optional<uint8_t>(2) : std::nullopt)
        << c.stamp << " " << c.now;
  }

  // Hiding the editor clears the shown sound even though 2 is a valid index.
  viz.set_shown(false, 2);
  EXPECT_EQ(viz.cells.shown.load(), 255u);
}

TEST(Viz, CpuIsSmoothed) {
  Viz viz;
  viz.set_cpu(1.0f);
  EXPECT_FLOAT_EQ(viz.cpu(), 0.2f);
  viz.set_cpu(1.0f);
  EXPECT_FLOAT_EQ(viz.cpu(), 0.36f);
}

TEST(Viz, OutOfRangeReadersReturnZero) {
  varne::DenormalGuard ftz;
  // Every display value set, then published: only the valid indexes read it.
  auto e = make_engine();
  for (auto* grid : {&e->lfo_phase, &e->lfo_output, &e->lfo_origin, &e->lfo_hold, &e->lfo_hz})
    for (auto& row : *grid) row.fill(0.5f);
  for (auto& row : e->env_level) row.fill(0.5f);
  for (auto& p : e->sound_peak) p = {0.5f, 0.5f};
  e->poly_pressure.fill(0.5f);
  e->poly_stamp.fill(3);
  e->trigger_ms.fill(9);
  // Every note is mapped to a channel that has pressure, so that mpe_note has something to read.
  e->mpe.note_channel.fill(0);
  e->mpe.pressure.fill(0.5f);
  // Voices must be active for their levels and the envelopes to be published; a sound without a
  // voice shows envelopes of 0.
  for (Voice& v : e->slots) {
    v.active = true;
    v.stamp = 4;
    v.amp_env.level = 0.5f;
  }
  Viz viz;
  e->publish(viz);

  // The readers return floats and integers, so each is wrapped to give a double. The cases pass
  // the limit of the first and of the second index separately, as lfo(6, 0) and lfo(0, 4) do.
  const struct {
    const char* name;
    std::function<double(const Viz&)> in_range, out_of_range;
  } cases[] = {
      {"lfo", [](const Viz& v) { return v.lfo(5, 3); }, [](const Viz& v) { return v.lfo(6, 0); }},
      {"lfo index", [](const Viz& v) { return v.lfo(0, 0); },
       [](const Viz& v) { return v.lfo(0, 4); }},
      {"lfo_level", [](const Viz& v) { return v.lfo_level(0, 0); },
       [](const Viz& v) { return v.lfo_level(6, 0); }},
      {"lfo_origin", [](const Viz& v) { return v.lfo_origin(0, 0); },
       [](const Viz& v) { return v.lfo_origin(0, 4); }},
      {"lfo_hold", [](const Viz& v) { return v.lfo_hold(0, 0); },
       [](const Viz& v) { return v.lfo_hold(99, 0); }},
      {"lfo_hz", [](const Viz& v) { return v.lfo_hz(0, 0); },
       [](const Viz& v) { return v.lfo_hz(0, 99); }},
      {"env", [](const Viz& v) { return v.env(5, 3); }, [](const Viz& v) { return v.env(5, 4); }},
      {"voice_amp", [](const Viz& v) { return v.voice_amp(5, 10); },
       [](const Viz& v) { return v.voice_amp(5, 11); }},
      {"voice_age", [](const Viz& v) { return v.voice_age(5, 10); },
       [](const Viz& v) { return v.voice_age(6, 10); }},
      {"sound_peak", [](const Viz& v) { return v.sound_peak(5).second; },
       [](const Viz& v) { return v.sound_peak(6).second; }},
      {"midi_ms", [](const Viz& v) { return v.midi_ms(5); },
       [](const Viz& v) { return v.midi_ms(6); }},
      {"poly_note", [](const Viz& v) { return v.poly_note(127).first; },
       [](const Viz& v) { return v.poly_note(128).first; }},
      {"poly_note stamp", [](const Viz& v) { return v.poly_note(127).second; },
       [](const Viz& v) { return v.poly_note(128).second; }},
      {"mpe_note", [](const Viz& v) { return v.mpe_note(127); },
       [](const Viz& v) { return v.mpe_note(128); }},
  };
  for (const auto& c : cases) {
    // The valid read must be nonzero, or the zero expected below would prove nothing.
    EXPECT_NE(c.in_range(viz), 0.0) << c.name;
    EXPECT_EQ(c.out_of_range(viz), 0.0) << c.name;
  }
}

TEST(Viz, PublishClampsAndReadsTheEngine) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  const float inf = std::numeric_limits<float>::infinity();
  // Sound 0 has no voice: its envelopes read 0 whatever the engine kept.
  e->env_level[0] = {0.7f, 0.7f, 0.7f, 0.7f};
  // The trigger note of sound 1 gives it a voice. The values below are set after it, so that the
  // note on cannot overwrite them.
  e->note_on_channel(kit, 0, kTrigger[1], 1.0f);
  e->env_level[1] = {0.25f, 2.0f, -1.0f, NAN};
  // An LFO level of -infinity clamps to -1, while an infinite rate, origin or hold reads 0. NaN
  // reads 0 in all of them.
  e->lfo_output[1] = {3.0f, -inf, NAN, 0.5f};
  e->lfo_hz[1] = {-2.0f, inf, NAN, 4.0f};
  e->lfo_origin[1] = {-3.0f, inf, NAN, 0.25f};
  e->lfo_hold[1] = {3.0f, -inf, NAN, -0.25f};
  e->poly_pressure[61] = 2.0f;
  e->channel_pressure_value = -1.0f;
  e->tempo = 97.0f;
  Viz viz;
  e->publish(viz);

  const struct {
    const char* name;
    float got, expected;
  } cases[] = {
      {"env without voice", viz.env(0, 0), 0.0f},
      {"env", viz.env(1, 0), 0.25f},
      {"env above 1", viz.env(1, 1), 1.0f},
      {"env below 0", viz.env(1, 2), 0.0f},
      {"env not a number", viz.env(1, 3), 0.0f},
      {"lfo_level above 1", viz.lfo_level(1, 0), 1.0f},
      {"lfo_level -inf", viz.lfo_level(1, 1), -1.0f},
      {"lfo_level not a number", viz.lfo_level(1, 2), 0.0f},
      {"lfo_hz below 0", viz.lfo_hz(1, 0), 0.0f},
      {"lfo_hz inf", viz.lfo_hz(1, 1), 0.0f},
      {"lfo_hz not a number", viz.lfo_hz(1, 2), 0.0f},
      {"lfo_hz", viz.lfo_hz(1, 3), 4.0f},
      {"lfo_origin below -1", viz.lfo_origin(1, 0), -1.0f},
      {"lfo_origin inf", viz.lfo_origin(1, 1), 0.0f},
      {"lfo_origin not a number", viz.lfo_origin(1, 2), 0.0f},
      {"lfo_origin", viz.lfo_origin(1, 3), 0.25f},
      {"lfo_hold above 1", viz.lfo_hold(1, 0), 1.0f},
      {"lfo_hold -inf", viz.lfo_hold(1, 1), 0.0f},
      {"lfo_hold", viz.lfo_hold(1, 3), -0.25f},
      {"poly", viz.poly_note(61).first, 1.0f},
      {"channel pressure", viz.channel_pressure(), 0.0f},
      {"bpm", viz.bpm(), 97.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  // The voice readers use the engine's own slot number, so the slot that took the note is looked
  // up first.
  const int k = test::newest_slot(*e, 1);
  EXPECT_EQ(viz.voices(), 1u);
  EXPECT_EQ(viz.voice_age(1, std::size_t(k)), e->slot(1, k).stamp);
  EXPECT_EQ(viz.voice_amp(1, std::size_t(k)), e->slot(1, k).amp_env.level);
  // Sound 0 was never triggered, so its slots have no age.
  EXPECT_EQ(viz.voice_age(0, 0), 0u);
  EXPECT_EQ(viz.midi_ms(1), e->trigger_ms[1]);
  // Publishing an engine that played a note does not raise the MIDI flag, but it does stamp the
  // LFO time.
  EXPECT_FALSE(viz.midi());
  EXPECT_NE(viz.lfo_ms(), 0u);
}

// Controllers 101 and 100 select registered parameter 6, the MPE configuration, and controller 6
// then sets seven members. Channels are numbered from 0, so 0 is the master, 1 to 7 are members
// and 9 lies outside the zone.
TEST(Viz, MpePressureFollowsTheNotesChannel) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine();
  // A lower zone of seven members.
  for (auto [n, v] : {std::pair{101, 0}, {100, 6}, {6, 7}})
    e->cc_channel(kit, 0, uint8_t(n), float(v) / 127.0f);
  e->channel_pressure(kit, 0, 0.8f);  // the master
  e->channel_pressure(kit, 3, 0.3f);
  e->channel_pressure(kit, 4, 0.9f);
  e->channel_pressure(kit, 9, 0.6f);  // a plain channel
  e->note_on_channel(kit, 3, 50, 1.0f);
  e->note_on_channel(kit, 4, 51, 1.0f);
  e->note_on_channel(kit, 9, 52, 1.0f);
  e->note_on_channel(kit, Engine::kKeyboardBit | 4, 53, 1.0f);  // the keyboard maps nothing
  Viz viz;
  e->publish(viz);
  // A member note shows the larger of its own and the master's pressure: 0.8 over 0.3 for note 50,
  // 0.9 over 0.8 for note 51. Note 52 ignores the master, and 54 was never played.
  const struct {
    uint8_t note;
    float expected;
  } cases[] = {{50, 0.8f}, {51, 0.9f}, {52, 0.6f}, {53, 0.0f}, {54, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(viz.mpe_note(c.note), c.expected) << int(c.note);
}

}  // namespace
}  // namespace dobrix
